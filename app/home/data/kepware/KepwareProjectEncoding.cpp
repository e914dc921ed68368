#include "home/data/kepware/KepwareProjectEncoding.h"

#include "home/data/kepware/KepwareProjectTextWriter.h"

QByteArray encodeKepwareProjectJson(const nlohmann::ordered_json &tree)
{
    KepwareProjectTextWriter writer;
    writer.write(tree, 0);
    return writer.take();
}

QByteArray kepwareJsonToBytes(QByteArray text)
{
    // A text handed over (moved) gets the mark in its own buffer, so a large
    // project is not copied once more.
    text.prepend("\xEF\xBB\xBF");
    return text;
}
