#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

// Reading a Kepware project file. Both functions throw KepwareFormatError
// "Not a Kepware project JSON file" unless the text is a JSON object whose
// "project" entry is an object; JSON syntax errors pass through as the
// parser's own exceptions.

// `text` may begin with one byte-order-mark character, which is dropped.
nlohmann::ordered_json parseKepwareProjectJson(const QString &text);

// `bytes` are decoded as UTF-8; malformed sequences become U+FFFD instead of
// failing, and a leading UTF-8 byte-order mark is dropped.
nlohmann::ordered_json decodeKepwareProjectBytes(const QByteArray &bytes);
