#include "home/data/kepware/KepwareProjectEncoding.h"

QString encodeKepwareProjectJson(const nlohmann::ordered_json &tree)
{
    const std::string text = tree.dump(1, '\t', false, nlohmann::ordered_json::error_handler_t::replace);
    return QString::fromStdString(text);
}

QByteArray kepwareJsonToBytes(const QString &text)
{
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += text.toUtf8();
    return bytes;
}
