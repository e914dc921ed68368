#include "home/data/kepware/KepwareProjectParsing.h"

#include "home/data/kepware/KepwareFormatError.h"
#include "home/data/kepware/KepwareJsonReader.h"

#include <QStringDecoder>

#include <string_view>

namespace {

constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

// Nesting deeper than any real project. Writing such a tree back out recurses
// once per level, so a hostile file could otherwise exhaust the stack.
constexpr int maximumNesting = 512;

void requireModestNesting(std::string_view utf8)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : utf8) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maximumNesting)
                throw KepwareFormatError(QStringLiteral("JSON nested deeper than %1 levels").arg(maximumNesting));
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

nlohmann::ordered_json parseProjectUtf8(std::string_view utf8)
{
    // The fast reader gives nlohmann's own tree or nothing; on nothing,
    // nlohmann's parser gives its tree or its error.
    std::optional<nlohmann::ordered_json> read = readJsonAsNlohmannWould(utf8, maximumNesting);
    if (!read) {
        requireModestNesting(utf8);
        read = nlohmann::ordered_json::parse(utf8.begin(), utf8.end());
    }
    nlohmann::ordered_json tree = std::move(*read);
    if (!tree.is_object())
        throw KepwareFormatError::notAProject();
    const auto project = tree.find("project");
    if (project == tree.end() || !project->is_object())
        throw KepwareFormatError::notAProject();
    return tree;
}

} // namespace

nlohmann::ordered_json parseKepwareProjectJson(const QString &text)
{
    const QStringView withoutMark = text.startsWith(QChar(0xFEFF)) ? QStringView(text).mid(1) : QStringView(text);
    const QByteArray utf8 = withoutMark.toUtf8();
    return parseProjectUtf8(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

nlohmann::ordered_json decodeKepwareProjectBytes(const QByteArray &bytes)
{
    // Well-formed files (nearly all) are parsed as they are, without a round
    // trip through UTF-16.
    if (bytes.isValidUtf8()) {
        std::string_view utf8(bytes.constData(), static_cast<size_t>(bytes.size()));
        if (utf8.starts_with(utf8ByteOrderMark))
            utf8.remove_prefix(utf8ByteOrderMark.size());
        return parseProjectUtf8(utf8);
    }
    // Keep a leading mark as U+FEFF so that exactly one is dropped either way.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(bytes);
    return parseKepwareProjectJson(text);
}
