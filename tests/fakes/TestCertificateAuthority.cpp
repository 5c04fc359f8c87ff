/*
 * Builds the throw-away authority by running the openssl tool in a temporary directory: first a
 * self-signed EC CA, then a server key and signing request, then a server certificate signed by
 * that CA with extensions read from a file. The resulting PEM files are loaded into Qt certificate
 * and key objects, and any failing step throws std::runtime_error. shared() generates the
 * authority once per process. The two configurations then make the server present its certificate
 * and the client trust only the CA.
 */
#include "fakes/TestCertificateAuthority.h"
#include "support/EventLoop.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

namespace Velmo::Testing {

namespace {

void runOpenssl(const QString &directory, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(directory);
    process.start(QStringLiteral("openssl"), arguments);
    // A timeout after kHangGuardMs, a crash or a nonzero exit code all throw, and the message
    // carries openssl's standard error.
    if (!process.waitForFinished(kHangGuardMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("openssl failed: " + process.readAllStandardError().toStdString());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

TestCertificateAuthority generate()
{
    // The directory and the key files in it are deleted when generate returns, so every file is
    // read into memory before that.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary directory");
    const QString d = dir.path();
    // A P-256 EC key; -nodes leaves the private key unencrypted, so the later openssl steps and
    // QSslKey read it without a passphrase.
    const QStringList ecKey{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};

    runOpenssl(d, QStringList{"req", "-x509"} + ecKey +
                      QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Velmo Test CA",
                                  "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                                  "keyUsage=critical,keyCertSign,cRLSign"});
    runOpenssl(d, QStringList{"req"} + ecKey +
                      QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"});
    QFile extensions(d + "/server.ext");
    if (!extensions.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write server.ext");
    extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                     "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
    extensions.close();
    runOpenssl(d, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                   "-out", "server.pem", "-days", "2", "-extfile", "server.ext"});

    TestCertificateAuthority authority;
    authority.authority = QSslCertificate(readFile(d + "/ca.pem"));
    authority.serverCertificate = QSslCertificate(readFile(d + "/server.pem"));
    authority.serverKey = QSslKey(readFile(d + "/server.key"), QSsl::Ec);
    // QSslCertificate and QSslKey built from unreadable data come out null rather than throwing,
    // so the check is made here.
    if (authority.authority.isNull() || authority.serverCertificate.isNull() || authority.serverKey.isNull())
        throw std::runtime_error("generated certificates do not load");
    return authority;
}

} // namespace

const TestCertificateAuthority &TestCertificateAuthority::shared()
{
    // A function-local static is initialised on the first call only, and thread-safely. If
    // generate throws, the next call tries again.
    static const TestCertificateAuthority authority = generate();
    return authority;
}

QSslConfiguration TestCertificateAuthority::serverConfiguration() const
{
    auto configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(serverCertificate);
    configuration.setPrivateKey(serverKey);
    // VerifyNone keeps the server from asking clients for a certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

QSslConfiguration TestCertificateAuthority::clientConfiguration() const
{
    auto configuration = QSslConfiguration::defaultConfiguration();
    // setCaCertificates replaces the default system CAs, so the client trusts this authority
    // alone.
    configuration.setCaCertificates({authority});
    return configuration;
}

} // namespace Velmo::Testing
