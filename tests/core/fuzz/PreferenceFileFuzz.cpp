// Feeds arbitrary bytes to the preference file reader: a damaged or hostile preference
// file must read as invalid, never crash, and what it accepts, or recovers from a damaged
// file, must survive a write and a second read unchanged (compared as written bytes, so
// NaN values compare too).
#include "core/PreferenceFileFormat.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

static QByteArray writeValues(const QSettings::SettingsMap &values)
{
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    if (!Velmo::PreferenceFileFormat::write(output, values))
        std::abort();
    return output.data();
}

static void expectRoundTrip(const QSettings::SettingsMap &values)
{
    const QByteArray written = writeValues(values);
    QByteArray copy = written;
    QBuffer reread(&copy);
    reread.open(QIODevice::ReadOnly);
    QSettings::SettingsMap again;
    if (!Velmo::PreferenceFileFormat::read(reread, again) || writeValues(again) != written)
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    QSettings::SettingsMap values;
    const bool valid = Velmo::PreferenceFileFormat::read(input, values);
    if (!valid && !values.isEmpty())
        std::abort();

    input.seek(0);
    QSettings::SettingsMap recovered;
    if (Velmo::PreferenceFileFormat::readRecovering(input, recovered) != valid || (valid && writeValues(recovered) != writeValues(values)))
        std::abort();
    expectRoundTrip(recovered);
    return 0;
}
