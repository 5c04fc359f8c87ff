// The on-disk format of the preference file: a small tagged binary file that keeps each
// value's type (bool, integer, double, string, bytes) across restarts, which QSettings' INI
// format would turn into text. Registered once as a QSettings custom format; used by
// SettingsPreferenceStore and fed untrusted bytes by the fuzz target.
#pragma once

#include <QSettings>

class QIODevice;

namespace Velmo::PreferenceFileFormat {

// The QSettings format id, registered on first use (extension "prefs").
QSettings::Format format();

// Whether the store can keep `value` with its type; other values are refused.
bool isStorable(const QVariant &value);
// The stored form of a storable value: integers widen to qint64, floats to double.
QVariant normalized(const QVariant &value);

// Reads a whole file; false (and `values` left empty) when it is not a valid file: damaged
// anywhere, its digest included (files written before the digest read without it).
bool read(QIODevice &device, QSettings::SettingsMap &values);
// Reads what can still be read of a damaged file: true for a valid file, otherwise false
// with every entry that comes before the damage in `values` (every entry when only the
// digest disagrees: then any of them may be the damaged one).
bool readRecovering(QIODevice &device, QSettings::SettingsMap &values);
// Writes every storable value of `values`; false when the device fails.
bool write(QIODevice &device, const QSettings::SettingsMap &values);

} // namespace Velmo::PreferenceFileFormat
