#pragma once

#include <QString>

// The database properties that remember a "Do not ask me again" choice for
// one database, and the value that switches the question off. The item
// commands, the image list editor and the preferences share them.
namespace AskKeys {

// The delete question of the item commands.
inline QString deleteItem()
{
    return QStringLiteral("askDeleteItemDB");
}
// The delete question of the image list editor.
inline QString deleteImage()
{
    return QStringLiteral("askDeleteImage");
}
// The value that switches a question off; any other value keeps it on.
inline QString skipAsk()
{
    return QStringLiteral("skip_ask");
}

} // namespace AskKeys
