/*
 * Keeps an ordered list of optional destination slots, edits them by index and converts the whole
 * list to and from JSON. Edits change the list in memory; it reaches the user defaults when write
 * stores what encoded builds. read goes the other way through decoded and falls back to a
 * default-constructed value, so a caller gets a usable list either way. The encoding and decoding
 * sides spell the key names separately, so a key changed on one side must change on the other, and
 * data stored under the old key then no longer decodes.
 */
#include "core/access/Destinations.h"

#include "core/base/JsonText.h"
#include "core/base/Text.h"
#include "platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace moravel {

const QString Destinations::defaultsKey = QStringLiteral("destinations");

namespace {

// Tests against the list's real size, not slotCount, because decoded can produce a shorter or
// longer list: with three decoded slots, index 2 passes and 3 does not.
bool inRange(const Destinations &d, int index)
{
    return index >= 0 && size_t(index) < d.slotList.size();
}

std::optional<DestinationSlot> decodedSlot(const QJsonObject &o)
{
    const QJsonValue bookmark = o.value(QStringLiteral("bookmark"));
    const QJsonValue path = o.value(QStringLiteral("path"));
    const QJsonValue label = o.value(QStringLiteral("label"));
    const QJsonValue hasCustomLabel = o.value(QStringLiteral("hasCustomLabel"));
    const QJsonValue mode = o.value(QStringLiteral("mode"));
    if (!bookmark.isString() || !path.isString() || !label.isString() || !hasCustomLabel.isBool()
        || !mode.isString())
        return std::nullopt;
    // The abort option makes a stray character fail the decoding. Without it Qt skips such
    // characters and would hand back damaged bookmark bytes as if they were good.
    const auto bytes =
        QByteArray::fromBase64Encoding(bookmark.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto transfer = transferMode(mode.toString());
    if (!bytes || !transfer)
        return std::nullopt;
    return DestinationSlot{*bytes, path.toString(), label.toString(), hasCustomLabel.toBool(), *transfer};
}

} // namespace

std::optional<DestinationSlot> Destinations::slot(int index) const
{
    // None stands both for an empty slot and for an index outside the list; a caller that must
    // tell them apart has to check the size.
    return inRange(*this, index) ? slotList[size_t(index)] : std::nullopt;
}

void Destinations::setSlot(std::optional<DestinationSlot> slot, int index)
{
    if (inRange(*this, index))
        slotList[size_t(index)] = std::move(slot);
}

void Destinations::setFolder(const QUrl &folder, int index, const FolderBookmarks &bookmarks)
{
    if (!inRange(*this, index))
        return;
    std::optional<DestinationSlot> &place = slotList[size_t(index)];
    // Read before the assignment below replaces the whole slot, old mode included.
    const TransferMode mode = place ? place->mode : TransferMode::move;
    place = DestinationSlot::make(folder, mode, bookmarks);
}

void Destinations::replaceFolder(const QUrl &folder, int index, const FolderBookmarks &bookmarks)
{
    if (!inRange(*this, index) || !slotList[size_t(index)])
        return;
    DestinationSlot &slot = *slotList[size_t(index)];
    // Made before any field changes: if this throws, the slot still holds a bookmark, path and
    // label that belong together.
    QByteArray bookmark = bookmarks.make(folder);
    slot.bookmark = std::move(bookmark);
    slot.path = folder.toLocalFile();
    if (!slot.hasCustomLabel)
        slot.label = DestinationSlot::defaultLabel(folder);
}

void Destinations::clearSlot(int index)
{
    setSlot(std::nullopt, index);
}

void Destinations::swapSlots(int a, int b)
{
    if (inRange(*this, a) && inRange(*this, b) && a != b)
        std::swap(slotList[size_t(a)], slotList[size_t(b)]);
}

void Destinations::setLabel(const QString &text, int index)
{
    if (!inRange(*this, index) || !slotList[size_t(index)])
        return;
    DestinationSlot &slot = *slotList[size_t(index)];
    const QString trimmed = Text::trimmedBlanks(text);
    if (trimmed.isEmpty()) {
        // The default is rebuilt from the stored path. Clearing the flag as well lets a later
        // replaceFolder update the label again.
        slot.label = DestinationSlot::defaultLabel(QUrl::fromLocalFile(slot.path));
        slot.hasCustomLabel = false;
    } else {
        slot.label = trimmed;
        slot.hasCustomLabel = true;
    }
}

void Destinations::setMode(TransferMode mode, int index)
{
    if (inRange(*this, index) && slotList[size_t(index)])
        slotList[size_t(index)]->mode = mode;
}

QByteArray Destinations::encoded() const
{
    QByteArray out = "{\"slots\":[";
    for (size_t i = 0; i < slotList.size(); ++i) {
        if (i > 0)
            out += ',';
        // An empty slot is written as null to hold its place: with slots 0 and 2 filled, a dropped
        // entry would bring slot 2 back as slot 1.
        if (!slotList[i]) {
            out += "null";
            continue;
        }
        const DestinationSlot &s = *slotList[i];
        out += "{\"bookmark\":" + JsonText::string(QString::fromLatin1(s.bookmark.toBase64()))
               + ",\"path\":" + JsonText::string(s.path) + ",\"label\":" + JsonText::string(s.label)
               + ",\"hasCustomLabel\":" + JsonText::boolean(s.hasCustomLabel)
               + ",\"mode\":" + JsonText::string(rawValue(s.mode)) + '}';
    }
    out += "]}";
    return out;
}

std::optional<Destinations> Destinations::decoded(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue list = doc.object().value(QStringLiteral("slots"));
    if (!list.isArray())
        return std::nullopt;
    Destinations destinations;
    // A new value already holds nine empty slots. Without this, the decoded ones would be appended
    // from index 9 on.
    destinations.slotList.clear();
    for (const QJsonValue &element : list.toArray()) {
        if (element.isNull()) {
            destinations.slotList.emplace_back();
            continue;
        }
        if (!element.isObject())
            return std::nullopt;
        auto slot = decodedSlot(element.toObject());
        if (!slot)
            return std::nullopt;
        destinations.slotList.emplace_back(std::move(slot));
    }
    return destinations;
}

Destinations Destinations::read(const UserDefaults &defaults)
{
    if (const auto data = defaults.dataValue(defaultsKey)) {
        if (auto destinations = decoded(*data))
            return std::move(*destinations);
    }
    return {};
}

bool Destinations::write(UserDefaults &defaults) const
{
    return defaults.setData(defaultsKey, encoded());
}

} // namespace moravel
