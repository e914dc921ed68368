# Sourced by the scripts that build, test and run the program: what they start
# reads and writes UTF-8 file names and texts (Wine, for one, cannot make a
# folder with a non-ASCII name under the POSIX locale). A shell without LANG, as
# minimal images and `env -i` give, gets Debian's always-present C.UTF-8; a
# locale that already uses UTF-8 is kept as it is.
utf8_locale_in_force() {
  case "$(LC_ALL="${LC_ALL:-}" locale charmap 2>/dev/null)" in
    UTF-8 | utf8) return 0 ;;
    *) return 1 ;;
  esac
}
if ! utf8_locale_in_force; then
  export LANG=C.UTF-8
  export LC_ALL=C.UTF-8
fi
unset -f utf8_locale_in_force
