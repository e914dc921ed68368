#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <set>
#include <typeindex>
#include <typeinfo>

// Entries that links attach to a request on its way down the chain. An entry
// is a type; the entries used here are markers that carry no value.
class GraphqlContext
{
public:
    template <typename Entry> bool has() const { return m_entries.contains(std::type_index(typeid(Entry))); }
    template <typename Entry> GraphqlContext with() const
    {
        GraphqlContext copy = *this;
        copy.m_entries.insert(std::type_index(typeid(Entry)));
        return copy;
    }

private:
    std::set<std::type_index> m_entries;
};

// One GraphQL operation as it travels through the links: the document, its
// variables, the HTTP headers links add, and the context entries.
struct GraphqlRequest
{
    QString document;
    nlohmann::ordered_json variables = nlohmann::ordered_json::object();
    QList<QPair<QByteArray, QByteArray>> headers;
    // Values (passwords, tokens) that never appear in a text the client
    // produces, even when the service repeats them in an error.
    QStringList sensitiveValues;
    GraphqlContext context;

    // Sets `name`, replacing an earlier value of the same header.
    void setHeader(const QByteArray &name, const QByteArray &value);
};

// `text` with every non-empty sensitive value replaced by "<hidden>".
QString hideSensitiveValues(QString text, const QStringList &sensitiveValues);
