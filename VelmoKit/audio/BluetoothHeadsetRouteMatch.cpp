/*
 * Finds the output half of the Bluetooth headset whose microphone a capture source uses, looking
 * only at the devices of one snapshot. The input is the system default or the named UID, and it
 * must be Bluetooth with input channels. Candidates are the other Bluetooth devices that have
 * output channels. An exactly equal normalised name wins outright. Otherwise each candidate is
 * scored on shared name tokens, a name prefix and a shared identifier key, and the highest score
 * wins, with ties broken by name.
 */
#include "audio/BluetoothHeadsetRouteMatch.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace Velmo {

namespace {

bool isBluetooth(const CoreAudioDeviceSnapshot &device)
{
    return AudioTransportType::isBluetooth(device.transportType);
}

// Only words of three or more characters that are not stop words count: "acme buds pro microphone"
// gives {"acme", "buds", "pro"}.
QSet<QString> nameTokens(const QString &normalized)
{
    static const QSet<QString> stopWords = {"the", "by", "audio", "microphone", "mic", "input", "output"};
    QSet<QString> tokens;
    for (const QString &part : normalized.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (part.size() >= 3 && !stopWords.contains(part))
            tokens.insert(part);
    }
    return tokens;
}

// The leading part of a device identifier that both sides of one headset share. The audio
// server prefixes its Bluetooth devices with "bluez_<direction>", so the key is taken
// after that prefix, from the headset's address.
QString uidKey(const QString &uid)
{
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"));
    // "bluez_output.x1.y2.z3" splits into bluez, output, x1, y2, z3. The first two parts are
    // dropped and the key is "x1-y2". Underscores count as separators. Other identifiers keep
    // their first two parts, and a bare "bluez_input" stays "bluez-input".
    QStringList parts = uid.toLower().split(separators, Qt::SkipEmptyParts);
    if (parts.size() > 2 && parts.first() == QLatin1String("bluez"))
        parts = parts.mid(2);
    return parts.mid(0, 2).join(QLatin1Char('-'));
}

} // namespace

QString BluetoothHeadsetRouteMatch::normalizedName(const QString &name)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString folded;
    // Lower-cases with the current locale, then uses KD decomposition to split accented letters
    // into a base letter and combining marks, which are dropped: "Café" becomes "cafe". Characters
    // outside a-z and 0-9 become spaces, so a name in another script ends up empty.
    for (const QChar c : QLocale().toLower(name).normalized(QString::NormalizationForm_KD)) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    }
    return folded.replace(others, QStringLiteral(" ")).trimmed();
}

int BluetoothHeadsetRouteMatch::score(const CoreAudioDeviceSnapshot &input, const CoreAudioDeviceSnapshot &candidate)
{
    const QString inputName = normalizedName(input.name);
    const QString candidateName = normalizedName(candidate.name);
    // Example: "acme buds mic" against "acme buds" shares 2 tokens, gains 2 because one name is a
    // prefix of the other and 2 more for equal identifier keys, for 6 in total.
    int total = int((nameTokens(inputName) & nameTokens(candidateName)).size());
    // An empty name (one written only in other scripts) is a prefix of every name: it is
    // no evidence of anything.
    if (!inputName.isEmpty() && !candidateName.isEmpty()
        && (inputName.startsWith(candidateName) || candidateName.startsWith(inputName)))
        total += 2;
    const QString inputKey = uidKey(input.uid);
    if (!inputKey.isEmpty() && inputKey == uidKey(candidate.uid))
        total += 2;
    return total;
}

std::optional<BluetoothHeadsetRouteMatch> BluetoothHeadsetRouteMatch::find(const AudioCaptureSource &source,
                                                                           const QList<CoreAudioDeviceSnapshot> &devices,
                                                                           const std::optional<QString> &defaultInputUID)
{
    // A system-default source with no default input UID gives no match.
    const std::optional<QString> inputUID = source.isSystemDefault() ? defaultInputUID : std::optional(source.uid());
    if (!inputUID)
        return std::nullopt;
    const auto input = std::find_if(devices.begin(), devices.end(), [&](const auto &d) { return d.uid == *inputUID; });
    if (input == devices.end() || !isBluetooth(*input) || input->inputChannels <= 0)
        return std::nullopt;

    QList<CoreAudioDeviceSnapshot> candidates;
    for (const auto &device : devices) {
        // The input itself is excluded by id. Any other Bluetooth device with output channels is a
        // candidate, even one that also has inputs.
        if (device.id != input->id && isBluetooth(device) && device.outputChannels > 0)
            candidates << device;
    }
    if (candidates.isEmpty())
        return std::nullopt;

    const QString inputName = normalizedName(input->name);
    // Skipped for an empty normalised name, which would equal every other empty name. The first
    // equal name in device order wins.
    if (!inputName.isEmpty()) {
        for (const auto &candidate : candidates) {
            if (normalizedName(candidate.name) == inputName)
                return BluetoothHeadsetRouteMatch{*input, candidate};
        }
    }

    struct Scored {
        int score;
        CoreAudioDeviceSnapshot device;
    };
    QList<Scored> scored;
    for (const auto &candidate : candidates) {
        // Candidates scoring 0 are dropped, so a lone unrelated Bluetooth output is not chosen.
        if (const int s = score(*input, candidate); s > 0)
            scored << Scored{s, candidate};
    }
    if (scored.isEmpty())
        return std::nullopt;
    // Equal scores are ordered by case-insensitive, locale-aware name comparison. stable_sort
    // keeps device order among equal names.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(scored.begin(), scored.end(), [&](const Scored &a, const Scored &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return collator.compare(a.device.name, b.device.name) < 0;
    });
    return BluetoothHeadsetRouteMatch{*input, scored.first().device};
}

} // namespace Velmo
