#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

// Project texts are kept in UTF-8 (QByteArray): a project for thousands of
// devices runs to tens of megabytes, and it only ever goes to a file.

// A project tree as Kepware project text: one tab per nesting level, each
// list element and object member on its own line, ": " between key and value,
// "[]" and "{}" for empty containers, members in the tree's order and
// non-ASCII characters written as they are.
QByteArray encodeKepwareProjectJson(const nlohmann::ordered_json &tree);

// The bytes of a project file: a UTF-8 byte-order mark, then `text`. Pass
// the text with std::move when it is not needed afterwards.
QByteArray kepwareJsonToBytes(QByteArray text);
