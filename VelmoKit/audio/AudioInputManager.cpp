/*
 * Builds the selectable microphone list from the catalog's capture devices, drops virtual inputs
 * and sorts the rest. It emits a signal only when the list or the default identifier has actually
 * changed. Lookups by identifier read that cached list. The default-device lookup and the menu
 * title fall back to the catalog when the filter has removed the default.
 */
#include "audio/AudioInputManager.h"


#include <QCollator>

#include <algorithm>

namespace Velmo {

namespace {

AudioInputDevice toDevice(const AudioInputDescription &description)
{
    return {description.uid, description.uid, description.name, description.isBuiltIn};
}

} // namespace

AudioInputManager::AudioInputManager(std::shared_ptr<AudioInputCatalog> catalog, QObject *parent)
    : QObject(parent)
    , m_catalog(std::move(catalog))
{
    // Fills the list before connecting, so lookups work as soon as construction ends; nothing can
    // be connected to this object's signals yet, so the emits here reach no one.
    refreshDevices();
    // Every notice causes one refresh.
    connect(m_catalog.get(), &AudioInputCatalog::devicesChanged, this, &AudioInputManager::refreshDevices);
}

bool AudioInputManager::isSelectableDevice(const AudioInputDescription &device)
{
    static const char *const excludedWords[] = {
        "cadefaultdevice", "aggregate", "loopback", "msloopbackdriverdevice", "microsoft teams audio",
    };
    // Identifiers ending in .monitor are rejected before the word check, whatever the rest of the
    // text holds.
    if (device.uid.endsWith(QLatin1String(".monitor")))
        return false;
    // Name, identifier, model and manufacturer are joined and lowercased, so a listed word matches
    // in any field and in any case; the listed words are already lowercase.
    const QString text = QStringList{device.name, device.uid, device.model, device.manufacturer}.join(QLatin1Char(' ')).toLower();
    return std::none_of(std::begin(excludedWords), std::end(excludedWords),
                        [&](const char *word) { return text.contains(QLatin1String(word)); });
}

void AudioInputManager::refreshDevices()
{
    QList<AudioInputDevice> devices;
    for (const auto &description : m_catalog->captureDevices()) {
        if (isSelectableDevice(description))
            devices << toDevice(description);
    }
    std::optional<QString> defaultUID;
    if (const auto defaultInput = m_catalog->defaultInput())
        defaultUID = defaultInput->uid;

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The default input outranks built-in status, and built-in status outranks the
    // case-insensitive name; the stable sort keeps the catalog's order for devices that compare
    // equal.
    std::stable_sort(devices.begin(), devices.end(), [&](const AudioInputDevice &a, const AudioInputDevice &b) {
        if (defaultUID && (a.uid == *defaultUID) != (b.uid == *defaultUID))
            return a.uid == *defaultUID;
        if (a.isBuiltIn != b.isBuiltIn)
            return a.isBuiltIn;
        return collator.compare(a.name, b.name) < 0;
    });

    // Whole lists are compared, so a refresh that changes nothing emits nothing.
    if (devices != m_availableDevices) {
        m_availableDevices = std::move(devices);
        emit availableDevicesChanged();
    }
    if (defaultUID != m_defaultInputDeviceUID) {
        m_defaultInputDeviceUID = std::move(defaultUID);
        emit defaultInputDeviceUIDChanged();
    }
}

std::optional<QString> AudioInputManager::resolvePreferredUID(const std::optional<QString> &uid) const
{
    if (device(uid))
        return uid;
    return std::nullopt;
}

std::optional<AudioInputDevice> AudioInputManager::device(const std::optional<QString> &uid) const
{
    if (!uid)
        return std::nullopt;
    for (const auto &candidate : m_availableDevices) {
        if (candidate.uid == *uid)
            return candidate;
    }
    return std::nullopt;
}

std::optional<AudioInputDevice> AudioInputManager::systemDefaultDevice() const
{
    if (auto listed = device(m_defaultInputDeviceUID))
        return listed;
    // The default may be a device the list leaves out; it is still the default.
    if (const auto defaultInput = m_catalog->defaultInput())
        return toDevice(*defaultInput);
    return std::nullopt;
}

QString AudioInputManager::followSystemDefaultTitle() const
{
    //% "Follow System Default"
    const QString title = qtTrId("menu.input.followSystemDefault");
    const auto defaultDevice = systemDefaultDevice();
    // An empty name gives the bare title instead of an empty pair of parentheses.
    if (defaultDevice && !defaultDevice->name.isEmpty())
        return title + QStringLiteral(" (") + defaultDevice->name + QLatin1Char(')');
    return title;
}

} // namespace Velmo
