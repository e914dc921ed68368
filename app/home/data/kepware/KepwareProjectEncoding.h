#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

// A project tree as Kepware project text: one tab per nesting level, each
// list element and object member on its own line, ": " between key and value,
// "[]" and "{}" for empty containers, members in the tree's order and
// non-ASCII characters written as they are.
QString encodeKepwareProjectJson(const nlohmann::ordered_json &tree);

// The bytes of a project file: a UTF-8 byte-order mark, then `text` in UTF-8.
QByteArray kepwareJsonToBytes(const QString &text);
