"""Looks for secrets in files the program wrote: in the clear, base64-encoded
and percent-encoded, the forms a careless log line or store would hold."""

import base64
import urllib.parse


def _forms(secret):
    raw = secret.encode("utf-8")
    forms = {raw, urllib.parse.quote(secret, safe="").encode(), urllib.parse.quote_plus(secret).encode()}
    encoded = base64.b64encode(raw).rstrip(b"=")
    # A secret inside a longer base64 text starts at one of three offsets;
    # the middle of each of those encodings is what would show.
    for pad in range(3):
        shifted = base64.b64encode(b"\0" * pad + raw)
        forms.add(shifted[4 if pad else 0:-4])
    forms.add(encoded)
    return {form for form in forms if len(form) >= 6}


def find_secrets(files, secrets):
    """One line per file and secret found in it; the secret itself is not repeated."""
    found = []
    for index, secret in enumerate(secrets):
        if not secret:
            continue
        forms = _forms(secret)
        for path in files:
            try:
                data = path.read_bytes()
            except OSError:
                continue
            if any(form in data for form in forms):
                found.append(f"secret #{index} in {path}")
    return found
