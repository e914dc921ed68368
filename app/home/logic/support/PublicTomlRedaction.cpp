/*
 * Reads the support bundle's copy of public.toml with toml++ and writes it back with the value of
 * every secret-named key replaced by the hidden marker, adding each replaced value to a
 * FoundSecrets. redactNode and redactTable call each other to walk tables and arrays. When
 * redactTable meets a secret-named key, it gives that key's whole subtree to addLeaves, which
 * records every leaf that is not a boolean, and then overwrites the key. Text that fails to parse
 * goes to SecretRedaction::redactedTomlLines under a note giving the line and column.
 */
#include "home/logic/support/PublicTomlRedaction.h"

#include <toml++/toml.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using SecretRedaction::FoundSecrets;

// The place named in every found secret, and the place passed to the line-by-line fallback.
const QString kPlace = QStringLiteral("public.toml");

QString nameOf(const std::string &key)
{
    // For example, the key "password" gives "password (public.toml)".
    return QString::fromStdString(key) + QStringLiteral(" (") + kPlace + QLatin1Char(')');
}

// Every leaf under `node` (a switch is no secret worth searching for).
void addLeaves(const toml::node &node, const QString &name, FoundSecrets &found)
{
    if (const toml::table *table = node.as_table()) {
        for (auto &&[key, value] : *table)
            addLeaves(value, name, found);
        return;
    }
    if (const toml::array *array = node.as_array()) {
        for (const toml::node &element : *array)
            addLeaves(element, name, found);
        return;
    }
    if (node.is_boolean())
        return;
    if (const auto *text = node.as_string()) {
        found.add(name, QString::fromStdString(text->get()));
        return;
    }
    // Numbers, dates and times go through toml++'s stream output, so an integer 1234 is recorded
    // as "1234". Strings are taken raw, above, so no TOML quotes are added.
    std::ostringstream out;
    node.visit([&out](const auto &value) { out << value; });
    found.add(name, QString::fromStdString(out.str()));
}

// Declared ahead because redactTable and redactNode call each other.
void redactNode(toml::node &node, FoundSecrets &found);

void redactTable(toml::table &table, FoundSecrets &found)
{
    // Secret keys are gathered and replaced after the loop, so the table is not changed while the
    // loop walks it.
    std::vector<std::string> secretKeys;
    for (auto &&[key, value] : table) {
        const std::string name(key.str());
        // A secret-named key is not walked into: its whole value, a table or an array included,
        // becomes one hidden string. For example, an [auth] table with two members becomes auth =
        // "<hidden>".
        if (SecretRedaction::isSecretName(QString::fromStdString(name))) {
            addLeaves(value, nameOf(name), found);
            secretKeys.push_back(name);
        } else {
            redactNode(value, found);
        }
    }
    for (const std::string &key : secretKeys)
        table.insert_or_assign(key, SecretRedaction::hidden.toStdString());
}

void redactNode(toml::node &node, FoundSecrets &found)
{
    if (toml::table *table = node.as_table()) {
        redactTable(*table, found);
        return;
    }
    if (toml::array *array = node.as_array()) {
        // Array elements have no names of their own, so only tables inside the array can hold a
        // secret-named key.
        for (toml::node &element : *array)
            redactNode(element, found);
    }
}

} // namespace

QString redactedPublicToml(QByteArrayView content, FoundSecrets &found)
{
    toml::table document;
    try {
        // A QByteArrayView need not end in a terminator, so the view is built from its data and
        // size.
        document = toml::parse(std::string_view(content.data(), static_cast<size_t>(content.size())));
    } catch (const toml::parse_error &error) {
        const auto &at = error.source().begin;
        return QStringLiteral("# public.toml could not be read as TOML (line %1, column %2); every line that names "
                              "a secret is hidden whole.\n")
                   .arg(QString::number(at.line), QString::number(at.column)) +
               SecretRedaction::redactedTomlLines(QString::fromUtf8(content), kPlace, found);
    }
    // The parsed root is a table, so the walk starts with redactTable.
    redactTable(document, found);
    std::ostringstream out;
    out << document << '\n';
    return QString::fromStdString(out.str());
}
