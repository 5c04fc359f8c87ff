#include "core/PreferenceFileFormat.h"
#include "core/SettingsPreferenceStore.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <limits>

using namespace Velmo;

namespace {

const QByteArray kBytes("\x00\x01\xff prompt", 10);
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

class PreferenceStoreTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // QSettings caches a file's contents per path inside the process; reading a copy from
    // a fresh path is what a restarted process sees.
    QString copyForRestart(const QString &from)
    {
        const QString to = path(QStringLiteral("restart-%1.prefs").arg(++m_restarts));
        EXPECT_TRUE(QFile::copy(from, to));
        return to;
    }

    void writeFile(const QString &file, const QByteArray &bytes)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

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

    for (const PreferenceStore *store : std::initializer_list<const PreferenceStore *>{&memory, &disk}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(store == &memory ? "memory " : "disk ") + c.key);
            EXPECT_EQ(store->string(c.key), c.string);
            EXPECT_EQ(store->boolValue(c.key), c.boolValue);
            EXPECT_EQ(store->integer(c.key), c.integer);
            EXPECT_DOUBLE_EQ(store->doubleValue(c.key), c.doubleValue);
            EXPECT_EQ(store->data(c.key), c.data);
        }
    }
}

TEST_F(PreferenceStoreTest, ValuesOfOtherTypesAreRefusedAndLeaveTheStoredValue)
{
    SettingsPreferenceStore store(path("refused.prefs"));
    store.set("key", "kept");
    store.set("key", QStringList{"a", "b"});
    store.set("key", QVariant::fromValue(std::numeric_limits<quint64>::max()));
    EXPECT_EQ(store.string("key"), "kept");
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
    const QVariantMap both{{"count", qint64(3)}, {"name", "x"}};
    struct Case {
        const char *name;
        QByteArray bytes;
        QVariantMap kept;
    };
    const Case cases[] = {
        {"empty file", QByteArray(), {}},
        {"text", QByteArray("[General]\ncount=3\n"), {}},
        {"random bytes", QByteArray("\x7f\xff\xff\xff\x00\x00garbage", 12), {}},
        {"truncated", valid.left(valid.size() - 3), {{"count", qint64(3)}}}, // "count" sorts first
        {"trailing bytes", valid + "extra", both},
        {"wrong magic", QByteArray(valid).replace("Velmo", "Xelmo"), {}},
        {"huge count, no entries", valid.left(kCountOffset) + QByteArray("\xff\xff\xff\xff", 4), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name).replace(' ', '-') + ".prefs");
        writeFile(file, c.bytes);
        {
            SettingsPreferenceStore store(file);
            for (const QString key : {"count", "name"})
                EXPECT_EQ(store.object(key), c.kept.value(key)) << key.toStdString();
            store.set("fresh", true);
        }
        const QStringList aside = damagedCopies(file);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(contents(aside.front()), c.bytes);

        SettingsPreferenceStore restarted(copyForRestart(file));
        EXPECT_TRUE(restarted.boolValue("fresh"));
        EXPECT_EQ(restarted.contains("count"), c.kept.contains("count"));
        EXPECT_EQ(restarted.contains("name"), c.kept.contains("name"));
    }
}

// With a last good copy ("<file>.bak"), what the damage took is read from it. Here the
// copy is older than the file, to show which value comes from where.
TEST_F(PreferenceStoreTest, ADamagedFileIsCompletedFromTheLastGoodCopy)
{
    const QVariantMap older{{"alpha", qint64(1)}, {"beta", "old"}, {"gone", qint64(5)}, {"zeta", false}};
    const QVariantMap newer{{"alpha", qint64(2)}, {"beta", "new"}, {"zeta", true}};
    const QByteArray good = validFileBytes(newer);
    const auto keyAt = [&](const QString &key) {
        QByteArray encoded;
        QDataStream out(&encoded, QIODevice::WriteOnly);
        out << key;
        return good.indexOf(encoded);
    };
    const auto flipped = [&](qsizetype at) {
        QByteArray bytes = good;
        bytes[at] = char(bytes[at] ^ 0xff);
        return bytes;
    };
    const qsizetype betaTag = keyAt("beta") + 4 + 8; // length, then four UTF-16 units
    ASSERT_EQ(good[betaTag], '\x04');
    struct Case {
        const char *name;
        QByteArray bytes;
        QVariantMap expected;
    };
    const Case cases[] = {
        {"a byte of the magic flipped", flipped(5), older},
        {"the last key's length flipped", flipped(keyAt("zeta")),
         {{"alpha", qint64(2)}, {"beta", "new"}, {"gone", qint64(5)}, {"zeta", false}}},
        {"a type tag flipped", flipped(betaTag), {{"alpha", qint64(2)}, {"beta", "old"}, {"gone", qint64(5)}, {"zeta", false}}},
        {"cut short in the last value", good.left(good.size() - 1),
         {{"alpha", qint64(2)}, {"beta", "new"}, {"gone", qint64(5)}, {"zeta", false}}},
        {"garbage", QByteArray(64, '\xa5'), older},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("damaged-%1.prefs").arg(++n));
        writeFile(file + ".bak", validFileBytes(older));
        writeFile(file, c.bytes);

        SettingsPreferenceStore store(file);
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it)
            EXPECT_EQ(store.object(it.key()), it.value()) << it.key().toStdString();
        const QStringList aside = damagedCopies(file);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(contents(aside.front()), c.bytes);
        EXPECT_EQ(contents(file), validFileBytes(c.expected)); // written anew, whole

        // The next write replaces the file by renaming a new one over it, and the last
        // good copy follows it; the damaged copy stays as it was.
        struct stat before {}, after {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
        store.set("later", 7);
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
        EXPECT_NE(before.st_ino, after.st_ino);
        QVariantMap expected = c.expected;
        expected.insert("later", qint64(7));
        EXPECT_EQ(contents(file), validFileBytes(expected));
        EXPECT_EQ(contents(file + ".bak"), contents(file));
        EXPECT_EQ(contents(aside.front()), c.bytes);
    }
}

// A file that reads whole becomes the last good copy as soon as it is opened.
// A save killed half-way leaves its temporary beside the file (where the file system has no
// unnamed temporary files): the next start removes it. Nothing else goes: not a temporary
// another process is writing right now, nor a name that is not one of ours.
TEST_F(PreferenceStoreTest, AStartRemovesTheTemporariesOfSavesThatNeverFinished)
{
    const QString file = path("velmo.prefs");
    writeFile(file, validFileBytes({{"key", QStringLiteral("kept")}}));
    const QStringList leftOver{"velmo.prefs.aBcDeF", "velmo.prefs.bak.QwErTy"};
    const QStringList others{"velmo.prefs.backup", "velmo.prefs.lock",   "velmo.prefs.aBcDeFg",
                             "velmo.prefs.aB1DeF", "other.prefs.aBcDeF", "xvelmo.prefs.aBcDeF"};
    const QString beingWritten = "velmo.prefs.ZyXwVu";
    for (const QString &name : leftOver + others + QStringList{beingWritten}) {
        QFile temporary(path(name));
        ASSERT_TRUE(temporary.open(QIODevice::WriteOnly));
        temporary.write("partial");
        ASSERT_TRUE(temporary.flush()); // before the time is set: a later write would set it again
        if (name != beingWritten)
            ASSERT_TRUE(temporary.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
    }

    SettingsPreferenceStore store(file);
    EXPECT_EQ(store.string("key"), "kept");
    for (const QString &name : leftOver)
        EXPECT_FALSE(QFile::exists(path(name))) << name.toStdString();
    for (const QString &name : others + QStringList{beingWritten})
        EXPECT_TRUE(QFile::exists(path(name))) << name.toStdString();
}

TEST_F(PreferenceStoreTest, AWholeFileIsKeptAsTheLastGoodCopy)
{
    const QString file = path("good.prefs");
    writeFile(file, validFileBytes({{"count", 3}}));
    SettingsPreferenceStore store(file);
    EXPECT_EQ(contents(file + ".bak"), contents(file));
    EXPECT_TRUE(damagedCopies(file).isEmpty());
}

TEST_F(PreferenceStoreTest, FileFormatRejectsEveryTruncationAndUnknownTags)
{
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
    const qsizetype tagAt = file.indexOf(key) + key.size();
    ASSERT_EQ(file[tagAt], '\x02');
    file[tagAt] = '\x09';
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QSettings::SettingsMap values;
    EXPECT_FALSE(PreferenceFileFormat::read(buffer, values));
}
