#include "core/PreferenceFileFormat.h"
#include "core/SettingsPreferenceStore.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <limits>

using namespace Velmo;

namespace {

// The explicit length of 10 is needed because the literal starts with a NUL, at which a plain
// char-pointer constructor would stop.
const QByteArray kBytes("\x00\x01\xff prompt", 10);
// A store that passed integers through double would read this back as 2^53, one less.
constexpr qint64 kBeyondDoublePrecision = 9007199254740993; // 2^53 + 1

// Every type a store keeps, with values at the awkward edges.
const QVariantMap kTypedValues = {
    {"flagOn", true},
    {"flagOff", false},
    {"count", 42},
    {"negative", qint64(-7)},
    {"huge", kBeyondDoublePrecision},
    {"wholeDouble", 2.0},
    {"fetchedAt", 1747300000.125},
    {"text", QStringLiteral("héllo\nwörld")},
    {"emptyText", QString("")},
    {"data", kBytes},
    {"emptyData", QByteArray("")},
};

// Fixture: each test gets its own temporary directory, removed with the fixture.
class PreferenceStoreTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // QSettings caches a file's contents per path inside the process; reading a copy from
    // a fresh path is what a restarted process sees.
    QString copyForRestart(const QString &from)
    {
        // The counter gives every restart a new path, so no two reads share a cached file.
        const QString to = path(QStringLiteral("restart-%1.prefs").arg(++m_restarts));
        EXPECT_TRUE(QFile::copy(from, to));
        return to;
    }

    void writeFile(const QString &file, const QByteArray &bytes)
    {
        QFile out(file);
        // An ASSERT inside a void helper returns only from the helper; the calling test keeps
        // running after a failed open.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    // Serializes to memory, giving the exact bytes a valid file holds. These serve both as input
    // files and as expected contents.
    static QByteArray validFileBytes(const QVariantMap &values)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(PreferenceFileFormat::write(buffer, values));
        return buffer.data();
    }

    static QByteArray contents(const QString &file)
    {
        QFile in(file);
        // A missing or unreadable file reads as an empty array, the same as an empty file.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // The copies of `file` set aside as damaged.
    QStringList damagedCopies(const QString &file) const
    {
        const QString name = QFileInfo(file).fileName();
        QStringList copies;
        for (const QString &entry : QDir(m_dir.path()).entryList({name + ".damaged-*"}, QDir::Files))
            copies.append(m_dir.filePath(entry));
        return copies;
    }

private:
    QTemporaryDir m_dir;
    int m_restarts = 0;
};

} // namespace

TEST_F(PreferenceStoreTest, EveryTypeSurvivesARestart)
{
    const QString file = path("prefs.prefs");
    {
        SettingsPreferenceStore store(file);
        for (auto it = kTypedValues.cbegin(); it != kTypedValues.cend(); ++it)
            store.set(it.key(), it.value());
        // Removing a key and setting an invalid QVariant must both leave the key absent after a
        // restart.
        store.set("removed", "gone soon");
        store.remove("removed");
        store.set("clearedBySettingNothing", 1);
        store.set("clearedBySettingNothing", QVariant());
        EXPECT_EQ(store.filePath(), file);
    }

    SettingsPreferenceStore restarted(copyForRestart(file));
    for (auto it = kTypedValues.cbegin(); it != kTypedValues.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QVariant stored = restarted.object(it.key());
        // Compares type as well as value against the normalized form, since the file keeps that
        // form: for example, an int written as 3 reads back as qint64(3).
        const QVariant expected = PreferenceFileFormat::normalized(it.value());
        EXPECT_EQ(stored.typeId(), expected.typeId());
        EXPECT_EQ(stored, expected);
    }
    EXPECT_EQ(restarted.integer("huge"), kBeyondDoublePrecision);
    EXPECT_EQ(restarted.data("data"), kBytes);
    EXPECT_FALSE(restarted.contains("removed"));
    EXPECT_FALSE(restarted.contains("clearedBySettingNothing"));
}

TEST_F(PreferenceStoreTest, TypedReadersAgreeInMemoryAndOnDisk)
{
    struct ReadCase {
        const char *key;
        QVariant stored;
        std::optional<QString> string;
        bool boolValue;
        qint64 integer;
        double doubleValue;
        std::optional<QByteArray> data;
    };
    // The rows encode the conversion rules. A bool reads as 1 or 1.0, but has no string form.
    // Doubles truncate toward zero (2.75 gives 2, -2.75 gives -2), and 1e30 clamps to the qint64
    // maximum. 2^53 + 1 read as a double rounds to 2^53. Numeric text is trimmed before parsing
    // and reads as a whole integer without loss, but of these texts only "YES" reads as true.
    // Bytes read only through data().
    const std::vector<ReadCase> cases = {
        {"missing", QVariant(), std::nullopt, false, 0, 0.0, std::nullopt},
        {"boolTrue", true, std::nullopt, true, 1, 1.0, std::nullopt},
        {"integer", 42, "42", true, 42, 42.0, std::nullopt},
        {"zero", 0, "0", false, 0, 0.0, std::nullopt},
        {"hugeInteger", kBeyondDoublePrecision, "9007199254740993", true, kBeyondDoublePrecision,
         9007199254740992.0, std::nullopt},
        {"double", 2.75, "2.75", true, 2, 2.75, std::nullopt},
        {"negativeDouble", -2.75, "-2.75", true, -2, -2.75, std::nullopt},
        {"doubleBeyondIntegers", 1e30, "1e+30", true, std::numeric_limits<qint64>::max(), 1e30, std::nullopt},
        {"numericText", " 3.5 ", " 3.5 ", false, 3, 3.5, std::nullopt},
        {"wholeText", "9007199254740993", "9007199254740993", false, kBeyondDoublePrecision, 9007199254740992.0,
         std::nullopt},
        {"yesText", "YES", "YES", true, 0, 0.0, std::nullopt},
        {"wordText", "abc", "abc", false, 0, 0.0, std::nullopt},
        {"bytes", kBytes, std::nullopt, false, 0, 0.0, kBytes},
    };

    // The same values go into both stores so that every reader can be compared between memory and
    // a restarted file.
    InMemoryPreferenceStore memory;
    const QString file = path("readers.prefs");
    {
        SettingsPreferenceStore writer(file);
        for (const auto &c : cases) {
            memory.set(c.key, c.stored);
            writer.set(c.key, c.stored);
        }
    }
    SettingsPreferenceStore disk(copyForRestart(file));

    // Both stores are read through the base interface, so any difference shows as a mismatch in
    // one pass.
    for (const PreferenceStore *store : std::initializer_list<const PreferenceStore *>{&memory, &disk}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(store == &memory ? "memory " : "disk ") + c.key);
            EXPECT_EQ(store->string(c.key), c.string);
            EXPECT_EQ(store->boolValue(c.key), c.boolValue);
            EXPECT_EQ(store->integer(c.key), c.integer);
            // EXPECT_DOUBLE_EQ allows a few units in the last place.
            EXPECT_DOUBLE_EQ(store->doubleValue(c.key), c.doubleValue);
            EXPECT_EQ(store->data(c.key), c.data);
        }
    }
}

TEST_F(PreferenceStoreTest, ValuesOfOtherTypesAreRefusedAndLeaveTheStoredValue)
{
    SettingsPreferenceStore store(path("refused.prefs"));
    store.set("key", "kept");
    // Neither a string list nor a quint64 above the qint64 range can be stored, so both calls are
    // ignored and "kept" remains.
    store.set("key", QStringList{"a", "b"});
    store.set("key", QVariant::fromValue(std::numeric_limits<quint64>::max()));
    EXPECT_EQ(store.string("key"), "kept");
    // An unsigned value inside the qint64 range is accepted and kept as qint64.
    store.set("unsigned", QVariant::fromValue(quint64(5)));
    EXPECT_EQ(store.object("unsigned"), QVariant::fromValue(qint64(5)));
}

// Without a last good copy, what the damaged file still holds before the damage is kept;
// the file itself is set aside, never overwritten.
TEST_F(PreferenceStoreTest, DamagedFilesAreSetAsideAndWhatCanStillBeReadIsKept)
{
    const QByteArray valid = validFileBytes({{"count", 3}, {"name", "x"}});
    // Header: magic (4-byte length + 16 bytes), 2-byte version, 4-byte entry count.
    constexpr qsizetype kCountOffset = 22;
    // What a full read of the valid file gives back, with the count normalized to qint64.
    const QVariantMap both{{"count", qint64(3)}, {"name", "x"}};
    struct Case {
        const char *name;
        QByteArray bytes;
        QVariantMap kept;
    };
    // "truncated" cuts into the last value, so only "count", which sorts first, is recovered.
    // Trailing bytes keep both values but still count as damage and are set aside. A bad magic or
    // an entry count with no entries behind it recovers nothing.
    const Case cases[] = {
        {"empty file", QByteArray(), {}},
        {"text", QByteArray("[General]\ncount=3\n"), {}},
        {"random bytes", QByteArray("\x7f\xff\xff\xff\x00\x00garbage", 12), {}},
        // Cut in the last value, before the 32-byte digest; "count" sorts first.
        {"truncated", valid.left(valid.size() - 32 - 3), {{"count", qint64(3)}}},
        {"trailing bytes", valid + "extra", both},
        {"wrong magic", QByteArray(valid).replace("Velmo", "Xelmo"), {}},
        {"huge count, no entries", valid.left(kCountOffset) + QByteArray("\xff\xff\xff\xff", 4), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name).replace(' ', '-') + ".prefs");
        writeFile(file, c.bytes);
        {
            // No ".bak" exists here, so whatever the damaged file still yields is all the store
            // has.
            SettingsPreferenceStore store(file);
            for (const QString key : {"count", "name"})
                EXPECT_EQ(store.object(key), c.kept.value(key)) << key.toStdString();
            // A write after a damaged read; the restart below must see it together with exactly
            // the recovered keys.
            store.set("fresh", true);
        }
        const QStringList aside = damagedCopies(file);
        // Exactly one copy is set aside, holding the damaged bytes unchanged.
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(contents(aside.front()), c.bytes);

        SettingsPreferenceStore restarted(copyForRestart(file));
        EXPECT_TRUE(restarted.boolValue("fresh"));
        EXPECT_EQ(restarted.contains("count"), c.kept.contains("count"));
        EXPECT_EQ(restarted.contains("name"), c.kept.contains("name"));
    }
}

// With a last good copy ("<file>.bak"), a damaged file reads the copy's values: which of
// its own values is wrong cannot be known. Here the copy is older than the file, to show
// where the values come from.
TEST_F(PreferenceStoreTest, ADamagedFileReadsTheLastGoodCopy)
{
    // "gone" exists only in the older copy, so reading it back proves the values come from the
    // copy and not from a partial read of the damaged file.
    const QVariantMap older{{"alpha", qint64(1)}, {"beta", "old"}, {"gone", qint64(5)}, {"zeta", false}};
    const QVariantMap newer{{"alpha", qint64(2)}, {"beta", "new"}, {"zeta", true}};
    const QByteArray good = validFileBytes(newer);
    // QDataStream writes a string as a 4-byte length followed by UTF-16 units; finding that
    // encoding locates the key inside the file.
    const auto keyAt = [&](const QString &key) {
        QByteArray encoded;
        QDataStream out(&encoded, QIODevice::WriteOnly);
        out << key;
        return good.indexOf(encoded);
    };
    // Inverts every bit of the single byte at the given offset.
    const auto flipped = [&](qsizetype at) {
        QByteArray bytes = good;
        bytes[at] = char(bytes[at] ^ 0xff);
        return bytes;
    };
    const qsizetype betaTag = keyAt("beta") + 4 + 8; // length, then four UTF-16 units
    // These asserts pin the layout, so a format change fails here instead of silently flipping a
    // different byte.
    ASSERT_EQ(good[betaTag], '\x04');
    const qsizetype betaText = betaTag + 1 + 4; // the tag, then the string's length
    ASSERT_EQ(good.mid(betaText, 6), QByteArray("\0n\0e\0w", 6));
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // Each case damages a different region: magic, a key length, a type tag, text content, the
    // digest, a truncation, and random bytes. The flipped letter still decodes as valid but wrong
    // text, so only the digest can reveal that damage.
    const Case cases[] = {
        {"a byte of the magic flipped", flipped(5)},
        {"the last key's length flipped", flipped(keyAt("zeta"))},
        {"a type tag flipped", flipped(betaTag)},
        {"a letter inside a text flipped", flipped(betaText + 3)},
        {"a byte of the digest flipped", flipped(good.size() - 1)},
        {"cut short in the digest", good.left(good.size() - 1)},
        {"garbage", QByteArray(64, '\xa5')},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("damaged-%1.prefs").arg(++n));
        // Written before the damaged file, so the store finds both when it opens.
        writeFile(file + ".bak", validFileBytes(older));
        writeFile(file, c.bytes);

        SettingsPreferenceStore store(file);
        for (const QString &key : {"alpha", "beta", "gone", "zeta"})
            EXPECT_EQ(store.object(key), older.value(key)) << key.toStdString();
        const QStringList aside = damagedCopies(file);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(contents(aside.front()), c.bytes);
        // The damaged file is replaced by the copy's contents, not patched.
        EXPECT_EQ(contents(file), validFileBytes(older)); // written anew, whole

        // The next write replaces the file by renaming a new one over it, and the last
        // good copy follows it; the damaged copy stays as it was.
        struct stat before {}, after {};
        // A changed inode after the write shows the file was replaced by a rename, not rewritten
        // in place.
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
        store.set("later", 7);
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
        EXPECT_NE(before.st_ino, after.st_ino);
        QVariantMap expected = older;
        expected.insert("later", qint64(7));
        EXPECT_EQ(contents(file), validFileBytes(expected));
        // After the save, the last good copy holds the same bytes as the new file.
        EXPECT_EQ(contents(file + ".bak"), contents(file));
        EXPECT_EQ(contents(aside.front()), c.bytes);
    }
}

// Every single byte of a small file flipped in turn, with its good copy beside it: each
// start reads every value as it was saved, and the good copy is never replaced by the
// damaged file. Files written before the digest existed still read.
TEST_F(PreferenceStoreTest, EverySingleByteFlipReadsTheSavedValues)
{
    // A mix of types, including JSON text, a bool, a fractional double and bytes, so that flips
    // land in every kind of value.
    const QVariantMap saved{
        {"cachedOutputLanguages", QStringLiteral(R"({"languages":["auto","en","ja"],"version":3})")},
        {"count", qint64(12)},
        {"launchAtLogin", true},
        {"fetchedAt", 1747300000.5},
        {"prompt", QByteArray("tpl\x01", 4)},
    };
    const QByteArray good = validFileBytes(saved);
    // A file of the first version: no digest at its end.
    QByteArray legacy = good.left(good.size() - 32);
    // Byte 21 lies in the two-byte version field that follows the 20-byte magic; setting it marks
    // the digest-less bytes as the first version.
    legacy[21] = '\x01';

    // allBack: every value is equal. silentlyWrong: every key is present but some differ. lost: a
    // key is missing. copyReplaced: the good copy no longer decodes to the saved values.
    struct Figures {
        int allBack = 0, silentlyWrong = 0, lost = 0, copyReplaced = 0;
    };
    // For each offset, writes the good copy and a file with that one byte flipped, then opens a
    // store on it.
    const auto flipEveryByte = [&](const QByteArray &original) {
        Figures figures;
        for (qsizetype at = 0; at < original.size(); ++at) {
            const QString file = path(QStringLiteral("flip-%1.prefs").arg(at));
            QByteArray damaged = original;
            damaged[at] = char(damaged[at] ^ 0xff);
            writeFile(file + ".bak", original);
            writeFile(file, damaged);
            {
                SettingsPreferenceStore store(file);
                int same = 0, present = 0;
                for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
                    present += store.contains(it.key()) ? 1 : 0;
                    same += store.object(it.key()) == it.value() ? 1 : 0;
                }
                if (same == saved.size())
                    ++figures.allBack;
                else if (present == saved.size())
                    ++figures.silentlyWrong;
                else
                    ++figures.lost;
            }
            // Decodes the ".bak" directly with the format reader to check that the damaged bytes
            // never overwrote the good copy.
            QSettings::SettingsMap copy;
            QByteArray copyBytes = contents(file + ".bak");
            QBuffer copyFile(&copyBytes);
            copyFile.open(QIODevice::ReadOnly);
            if (!PreferenceFileFormat::read(copyFile, copy) || QVariantMap(copy) != saved)
                ++figures.copyReplaced;
        }
        // Printed for information only; only allBack and copyReplaced are asserted.
        std::printf("%lld single-byte flips with a good copy: all values back %d, silently wrong %d, lost %d, "
                    "good copy replaced %d\n",
                    qlonglong(original.size()), figures.allBack, figures.silentlyWrong, figures.lost,
                    figures.copyReplaced);
        return figures;
    };

    const Figures current = flipEveryByte(good);
    // Every single flip, wherever it lands, must read back all saved values.
    EXPECT_EQ(current.allBack, good.size());
    EXPECT_EQ(current.copyReplaced, 0);

    // A first-version file without a digest and without a ".bak" must read fully and must not be
    // set aside.
    writeFile(path("legacy-read.prefs"), legacy);
    SettingsPreferenceStore legacyRead(path("legacy-read.prefs"));
    for (auto it = saved.cbegin(); it != saved.cend(); ++it)
        EXPECT_EQ(legacyRead.object(it.key()), it.value()) << it.key().toStdString();
    EXPECT_TRUE(damagedCopies(path("legacy-read.prefs")).isEmpty());
}

// A save killed half-way leaves its temporary beside the file: the next start removes it.
// Nothing else goes: not a temporary another process is writing right now, nor any name a
// person could have given a copy of their own, however old.
TEST_F(PreferenceStoreTest, AStartRemovesOnlyTheTemporariesOfSavesThatNeverFinished)
{
    const QString file = path("velmo.prefs");
    writeFile(file, validFileBytes({{"key", QStringLiteral("kept")}}));
    // Removable names end in ".bak.saving-" followed by exactly eight lowercase hex digits. The
    // others differ in case, length, an extra suffix, or belong to a different base name, and all
    // of them must stay.
    const QStringList leftOver{"velmo.prefs.bak.saving-0123abcd", "velmo.prefs.bak.saving-ffffffff"};
    const QStringList others{
        "velmo.prefs.Backup", "velmo.prefs.MyCopy", "velmo.prefs.ORIGIN", "velmo.prefs.aBcDeF",
        "velmo.prefs.bak.QwErTy", "velmo.prefs.backup", "velmo.prefs.bak.saving-MyCopy",
        "velmo.prefs.bak.saving-0123ABCD", "velmo.prefs.bak.saving-0123abc", "velmo.prefs.bak.saving-0123abcde",
        "velmo.prefs.bak.saving-0123abcd.old", "other.prefs.bak.saving-0123abcd", "xvelmo.prefs.bak.saving-0123abcd"};
    // This one is never backdated, unlike the others, which are 600 seconds old; a fresh temporary
    // with a matching name must still be left alone as a save in progress.
    const QString beingWritten = "velmo.prefs.bak.saving-89abcdef";
    for (const QString &name : leftOver + others + QStringList{beingWritten}) {
        QFile temporary(path(name));
        ASSERT_TRUE(temporary.open(QIODevice::WriteOnly));
        temporary.write(name.toUtf8());
        ASSERT_TRUE(temporary.flush()); // before the time is set: a later write would set it again
        if (name != beingWritten)
            ASSERT_TRUE(temporary.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-600), QFileDevice::FileModificationTime));
    }

    SettingsPreferenceStore store(file);
    EXPECT_EQ(store.string("key"), "kept");
    // The save also writes the backup, and neither leaves a temporary of its own behind.
    store.set("key", "changed"); // a save and a backup save, which leave nothing behind
    for (const QString &name : leftOver)
        EXPECT_FALSE(QFile::exists(path(name))) << name.toStdString();
    for (const QString &name : others + QStringList{beingWritten})
        EXPECT_EQ(contents(path(name)), name.toUtf8()) << name.toStdString();
    // The file, its last good copy and the names above.
    const QStringList beside = QDir(QFileInfo(file).absolutePath()).entryList({"velmo.prefs*"}, QDir::Files | QDir::Hidden);
    // The file and its ".bak" (2), the 11 others starting with "velmo", and the one being written:
    // 14 names. Hidden files are included, so a leftover dot-file would also be counted.
    EXPECT_EQ(beside.size(), 2 + others.filter(QRegularExpression("^velmo")).size() + 1) << beside.join(' ').toStdString();
}

TEST_F(PreferenceStoreTest, AWholeFileIsKeptAsTheLastGoodCopy)
{
    const QString file = path("good.prefs");
    writeFile(file, validFileBytes({{"count", 3}}));
    SettingsPreferenceStore store(file);
    // Opening a valid file is enough to create a ".bak" byte-identical to it, and nothing is set
    // aside.
    EXPECT_EQ(contents(file + ".bak"), contents(file));
    EXPECT_TRUE(damagedCopies(file).isEmpty());
}

TEST_F(PreferenceStoreTest, FileFormatRejectsEveryTruncationAndUnknownTags)
{
    // Every strict prefix must fail, including those cut only in the digest, and a failed read
    // must leave the output map empty, clearing the "stale" entry.
    const QByteArray valid = validFileBytes(kTypedValues);
    for (qsizetype size = 0; size < valid.size(); ++size) {
        QByteArray prefix = valid.left(size);
        QBuffer buffer(&prefix);
        buffer.open(QIODevice::ReadOnly);
        QSettings::SettingsMap values{{"stale", 1}};
        ASSERT_FALSE(PreferenceFileFormat::read(buffer, values)) << "prefix of " << size << " bytes";
        ASSERT_TRUE(values.isEmpty());
    }

    // The tag byte follows the first key ("count" sorts first among these keys).
    QByteArray file = validFileBytes({{"count", 3}});
    QByteArray key;
    {
        QDataStream keyStream(&key, QIODevice::WriteOnly);
        keyStream << QStringLiteral("count");
    }
    // The type tag is the byte right after the encoded key.
    const qsizetype tagAt = file.indexOf(key) + key.size();
    ASSERT_EQ(file[tagAt], '\x02');
    // Replaced with a tag value the reader must reject, so the read fails.
    file[tagAt] = '\x09';
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QSettings::SettingsMap values;
    EXPECT_FALSE(PreferenceFileFormat::read(buffer, values));
}
