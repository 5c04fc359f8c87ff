/*
 * Checks how AppConfig turns a flat map of keys into service addresses, how it reads single text
 * values, and how its loader layers a user JSON file and VELMO_ environment variables over the
 * shipped defaults. Each test walks a table of cases and builds a fresh AppConfig for each one,
 * with SCOPED_TRACE naming the case that fails. The loader gets a temporary file path and a
 * hand-built environment, so neither the real user file nor the process environment can change the
 * results.
 */
#include "core/AppConfig.h"

#include "support/Printers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Velmo;

namespace {

// One row of the derivation table: the input map and the four expected results, where a
// redirectURL of nullopt means no redirect address is expected at all.
struct ConfigCase {
    const char *name;
    QVariantMap values;
    QString apiBaseURL;
    QString authServiceURL;
    QString callbackURL;
    std::optional<QString> redirectURL;
};

QString text(const std::optional<QUrl> &url)
{
    return url ? url->toString() : QStringLiteral("<none>");
}

} // namespace

TEST(AppConfigTest, DerivedURLs)
{
    const QVariantMap complete = {
        {"VelmoAPIScheme", "https"}, {"VelmoAPIBaseURL", "api.example.test"},
        {"SupabaseScheme", "https"}, {"SupabaseURL", "auth.example.test"}, {"VelmoURLScheme", "velmo-dev"},
    };
    // Changes are inserted first, replacing any key already there, and removals run after them, so
    // a key named in both ends up absent.
    auto with = [&](std::initializer_list<std::pair<QString, QVariant>> changes, QStringList removed = {}) {
        QVariantMap values = complete;
        for (const auto &[key, value] : changes)
            values.insert(key, value);
        for (const QString &key : removed)
            values.remove(key);
        return values;
    };
    const QString api = "https://api.example.test";
    const QString auth = "https://auth.example.test";

    const std::vector<ConfigCase> cases = {
        {"complete", complete, api, auth, "velmo-dev://auth-callback",
         api + "/auth/app-redirect?scheme=velmo-dev"},
        {"port and path kept, no slash added", with({{"VelmoAPIScheme", "http"}, {"VelmoAPIBaseURL", "127.0.0.1:8080/v1"}}),
         "http://127.0.0.1:8080/v1", auth, "velmo-dev://auth-callback",
         "http://127.0.0.1:8080/v1/auth/app-redirect?scheme=velmo-dev"},
        {"trailing slash kept", with({{"VelmoAPIBaseURL", "api.example.test/"}}), api + "/", auth,
         "velmo-dev://auth-callback", api + "//auth/app-redirect?scheme=velmo-dev"},
        {"API scheme missing", with({}, {"VelmoAPIScheme"}), "", auth, "velmo-dev://auth-callback", std::nullopt},
        {"API scheme empty", with({{"VelmoAPIScheme", ""}}), "", auth, "velmo-dev://auth-callback", std::nullopt},
        {"API base URL empty", with({{"VelmoAPIBaseURL", ""}}), "", auth, "velmo-dev://auth-callback", std::nullopt},
        {"API base URL a number", with({{"VelmoAPIBaseURL", 8080}}), "", auth, "velmo-dev://auth-callback",
         std::nullopt},
        {"API base URL already carrying a scheme", with({{"VelmoAPIBaseURL", "https://api.example.test"}}),
         "https://https://api.example.test", auth, "velmo-dev://auth-callback",
         // Whatever the URL parser makes of the doubled scheme, nothing is stripped.
         QUrl("https://https://api.example.test/auth/app-redirect?scheme=velmo-dev").toString()},
        {"auth URL missing", with({}, {"SupabaseURL"}), api, "", "velmo-dev://auth-callback",
         api + "/auth/app-redirect?scheme=velmo-dev"},
        {"auth scheme a dictionary", with({{"SupabaseScheme", QVariantMap{{"a", "https"}}}}), api, "",
         "velmo-dev://auth-callback", api + "/auth/app-redirect?scheme=velmo-dev"},
        {"URL scheme missing", with({}, {"VelmoURLScheme"}), api, auth, "velmo://auth-callback",
         api + "/auth/app-redirect?scheme=velmo"},
        {"URL scheme empty", with({{"VelmoURLScheme", ""}}), api, auth, "velmo://auth-callback",
         api + "/auth/app-redirect?scheme=velmo"},
        {"URL scheme a number", with({{"VelmoURLScheme", 3}}), api, auth, "velmo://auth-callback",
         api + "/auth/app-redirect?scheme=velmo"},
        {"URL scheme a bool", with({{"VelmoURLScheme", true}}), api, auth, "velmo://auth-callback",
         api + "/auth/app-redirect?scheme=velmo"},
        {"nothing configured", QVariantMap{}, "", "", "velmo://auth-callback", std::nullopt},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const AppConfig config(c.values);
        EXPECT_EQ(config.apiBaseURL(), c.apiBaseURL);
        EXPECT_EQ(config.authServiceURL(), c.authServiceURL);
        EXPECT_EQ(text(config.authCallbackURL()), c.callbackURL);
        EXPECT_EQ(text(config.webAuthRedirectURL()), c.redirectURL.value_or("<none>"));
    }
}

// Only string values count as text: a number, a bool and a list all read as the empty string, the
// same answer as an absent key.
TEST(AppConfigTest, StringReadsOnlyTextValues)
{
    const AppConfig config(QVariantMap{
        {"SupabaseAnonKey", "public-key"}, {"Number", 1.5}, {"Flag", false}, {"List", QVariantList{"x"}}});
    EXPECT_EQ(config.string("SupabaseAnonKey"), "public-key");
    EXPECT_EQ(config.string("Number"), "");
    EXPECT_EQ(config.string("Flag"), "");
    EXPECT_EQ(config.string("List"), "");
    EXPECT_EQ(config.string("Missing"), "");
}

TEST(AppConfigTest, ShippedFileIsTheDefault)
{
    // The configuration shipped in resources/config/velmo.json.
    const AppConfig config = AppConfig::shipped();
    EXPECT_TRUE(config.apiBaseURL().startsWith("https://"));
    EXPECT_TRUE(config.authServiceURL().startsWith("https://"));
    EXPECT_EQ(config.urlScheme(), "velmo");
    EXPECT_TRUE(config.values().contains("SupabaseAnonKey"));
    // An empty path and a default QProcessEnvironment, which holds no variables, must give exactly
    // the shipped values, so shipped() is the base the loader starts from.
    EXPECT_EQ(AppConfig::load({}, QProcessEnvironment()).values(), config.values());
}

// Each key may be set by the user's file and, above it, by an environment variable.
TEST(AppConfigTest, UserFileAndEnvironmentOverrideTheShippedValues)
{
    // The directory, and the file written into it, are removed when folder goes out of scope at
    // the end of the test.
    QTemporaryDir folder;
    const QString path = folder.filePath("velmo.json");
    const AppConfig shipped = AppConfig::shipped();

    // expectedChanges lists only keys whose value differs from the shipped one; the loop merges it
    // over the shipped map to get the full expectation.
    struct Case {
        const char *name;
        std::optional<QByteArray> file; // none: no file
        QList<std::pair<QString, QString>> environment;
        QVariantMap expectedChanges; // against the shipped values
    };
    const Case cases[] = {
        {"no file, no variables", std::nullopt, {}, {}},
        {"file sets the key", R"({"SupabaseAnonKey": "from-file"})", {}, {{"SupabaseAnonKey", "from-file"}}},
        {"variable beats the file", R"({"SupabaseAnonKey": "from-file", "SupabaseURL": "auth.file.test"})",
         {{"VELMO_AUTH_KEY", "from-env"}},
         {{"SupabaseAnonKey", "from-env"}, {"SupabaseURL", "auth.file.test"}}},
        {"every variable", std::nullopt,
         {{"VELMO_API_SCHEME", "http"}, {"VELMO_API_BASE_URL", "127.0.0.1:8080"}, {"VELMO_AUTH_SCHEME", "http"},
          {"VELMO_AUTH_URL", "127.0.0.1:9999"}, {"VELMO_AUTH_KEY", "k"}, {"VELMO_URL_SCHEME", "velmo-dev"}},
         {{"VelmoAPIScheme", "http"}, {"VelmoAPIBaseURL", "127.0.0.1:8080"}, {"SupabaseScheme", "http"},
          {"SupabaseURL", "127.0.0.1:9999"}, {"SupabaseAnonKey", "k"}, {"VelmoURLScheme", "velmo-dev"}}},
        {"empty variable is not a value", R"({"SupabaseAnonKey": "from-file"})", {{"VELMO_AUTH_KEY", ""}},
         {{"SupabaseAnonKey", "from-file"}}},
        {"unrelated variables are not read", std::nullopt, {{"SupabaseAnonKey", "x"}, {"VELMO_OTHER", "y"}}, {}},
        {"damaged file is ignored", "{\"SupabaseAnonKey\": ", {{"VELMO_API_SCHEME", "http"}}, {{"VelmoAPIScheme", "http"}}},
        {"file that is not an object is ignored", R"(["SupabaseAnonKey"])", {}, {}},
        {"unknown keys and non-text values are skipped, the rest used",
         R"({"SupabaseAnonKey": 42, "Unknown": "x", "SupabaseURL": "auth.file.test"})", {},
         {{"SupabaseURL", "auth.file.test"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared first so that a file written for an earlier case cannot leak into this one;
        // removing an absent file just returns false.
        QFile::remove(path);
        if (c.file) {
            // The QFile closes at the end of this block, so its bytes are on disk before load
            // reads the path.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*c.file);
        }
        // A default QProcessEnvironment is empty, so only the variables listed for the case are
        // seen, whatever the test process itself has set.
        QProcessEnvironment environment;
        for (const auto &[name, value] : c.environment)
            environment.insert(name, value);

        QVariantMap expected = shipped.values();
        // Inserting a whole QVariantMap replaces keys present in both, so each listed change
        // overrides its shipped value.
        expected.insert(c.expectedChanges);
        const AppConfig config = AppConfig::load(path, environment);
        EXPECT_EQ(config.values(), expected);
        // The given path is reported back in every case, even when the file is missing, damaged or
        // not an object.
        EXPECT_EQ(config.userFilePath(), path);
    }
}

TEST(AppConfigTest, UserFileLivesBesideThePreferences)
{
    EXPECT_TRUE(AppConfig::standardUserFilePath().endsWith("/app.velmo/velmo.json"))
        << AppConfig::standardUserFilePath().toStdString();
    // value_or turns a key with no variable into an empty string, so the check fails instead of
    // reading an empty optional.
    for (const QString &key : AppConfig::keys())
        EXPECT_TRUE(AppConfig::environmentVariable(key).value_or("").startsWith("VELMO_")) << key.toStdString();
    EXPECT_EQ(AppConfig::environmentVariable("Unknown"), std::nullopt);
}
