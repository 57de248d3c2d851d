#include "net/TlsContext.h"

#include <QHostAddress>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <ctime>

namespace {

// The system's store. Its bundle file (SSL_CERT_FILE, or OpenSSL's default) holds some 150
// authorities, and parsing them costs tens of milliseconds of CPU: it is read the first time a
// chain needs an authority that neither the CA file nor the context's cache holds, which a server
// whose certificate the CA file or a pinned fingerprint vouches for never does. The folder of
// certificates under their hash names (SSL_CERT_DIR, or the default) is read one file at a time
// as chains need them.
struct TLazyBundle {
    QByteArray Path;
    bool Loaded = false;
};

int LazyBundleCreate(X509_LOOKUP* Lookup)
{
    auto* Bundle = new TLazyBundle;
    const char* Variable = std::getenv(X509_get_default_cert_file_env());
    Bundle->Path = Variable ? QByteArray(Variable) : QByteArray(X509_get_default_cert_file());
    X509_LOOKUP_set_method_data(Lookup, Bundle);
    return 1;
}

void LazyBundleFree(X509_LOOKUP* Lookup)
{
    delete static_cast<TLazyBundle*>(X509_LOOKUP_get_method_data(Lookup));
}

int LazyBundleBySubject(X509_LOOKUP* Lookup, X509_LOOKUP_TYPE Type, const X509_NAME* Name, X509_OBJECT* Result)
{
    auto* Bundle = static_cast<TLazyBundle*>(X509_LOOKUP_get_method_data(Lookup));
    if (!Bundle || Type != X509_LU_X509)
        return 0;
    if (!Bundle->Loaded) {
        Bundle->Loaded = true;
        // Into the store's cache, where later look-ups of this session find them directly.
        if (X509_load_cert_crl_file(Lookup, Bundle->Path.constData(), X509_FILETYPE_PEM) <= 0)
            ERR_clear_error(); // no bundle: the folder, the CA file and pinned fingerprints remain
    }
    X509_STORE* Store = X509_LOOKUP_get_store(Lookup);
    if (!X509_STORE_lock(Store))
        return 0;
    X509_OBJECT* Found = X509_OBJECT_retrieve_by_subject(X509_STORE_get0_objects(Store), Type, Name);
    const int Ok = Found ? X509_OBJECT_set1_X509(Result, X509_OBJECT_get0_X509(Found)) : 0;
    X509_STORE_unlock(Store);
    return Ok;
}

const X509_LOOKUP_METHOD* LazyBundleMethod()
{
    static X509_LOOKUP_METHOD* Method = [] {
        X509_LOOKUP_METHOD* M = X509_LOOKUP_meth_new("corvane system bundle, read when needed");
        X509_LOOKUP_meth_set_new_item(M, LazyBundleCreate);
        X509_LOOKUP_meth_set_free(M, LazyBundleFree);
        X509_LOOKUP_meth_set_get_by_subject(M, LazyBundleBySubject);
        return M;
    }();
    return Method;
}

void LoadSystemStore(SSL_CTX* Ctx)
{
    X509_STORE* Store = SSL_CTX_get_cert_store(Ctx);
    X509_LOOKUP* Folder = X509_STORE_add_lookup(Store, X509_LOOKUP_hash_dir());
    if (!Folder || X509_LOOKUP_add_dir(Folder, nullptr, X509_FILETYPE_DEFAULT) != 1)
        ERR_clear_error();
    if (!X509_STORE_add_lookup(Store, const_cast<X509_LOOKUP_METHOD*>(LazyBundleMethod())))
        ERR_clear_error(); // no system store: only CaFile and pinned fingerprints can be trusted
}

// Index of the per-connection mark "keep this connection's sessions" (a non-null pointer).
int KeepIndex()
{
    static const int Index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return Index;
}

QString NameText(const X509_NAME* Name)
{
    if (!Name)
        return QString();
    BIO* Out = BIO_new(BIO_s_mem());
    if (!Out)
        return QString();
    X509_NAME_print_ex(Out, Name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* Data = nullptr;
    const long Size = BIO_get_mem_data(Out, &Data);
    const QString Text = QString::fromUtf8(Data, Size);
    BIO_free(Out);
    return Text;
}

QDateTime TimeOf(const ASN1_TIME* Time)
{
    std::tm Tm{};
    if (!Time || ASN1_TIME_to_tm(Time, &Tm) != 1)
        return QDateTime();
    return QDateTime(QDate(Tm.tm_year + 1900, Tm.tm_mon + 1, Tm.tm_mday),
                     QTime(Tm.tm_hour, Tm.tm_min, Tm.tm_sec), Qt::UTC);
}

TTlsCertificate CertificateOf(X509* Cert)
{
    TTlsCertificate Out;
    if (!Cert)
        return Out;
    Out.Subject = NameText(X509_get_subject_name(Cert));
    Out.Issuer = NameText(X509_get_issuer_name(Cert));
    Out.NotBefore = TimeOf(X509_get0_notBefore(Cert));
    Out.NotAfter = TimeOf(X509_get0_notAfter(Cert));
    const int Length = i2d_X509(Cert, nullptr);
    if (Length > 0) {
        Out.Der.resize(Length);
        auto* P = reinterpret_cast<unsigned char*>(Out.Der.data());
        i2d_X509(Cert, &P);
    }
    unsigned char Digest[EVP_MAX_MD_SIZE];
    unsigned int DigestLength = 0;
    if (X509_digest(Cert, EVP_sha256(), Digest, &DigestLength) == 1)
        Out.Sha256 = QByteArray(reinterpret_cast<const char*>(Digest), int(DigestLength));
    return Out;
}

bool NamesHost(X509* Cert, const QString& HostName)
{
    if (!Cert || HostName.isEmpty())
        return false;
    QString Host = HostName;
    if (Host.startsWith(u'[') && Host.endsWith(u']'))
        Host = Host.mid(1, Host.size() - 2);
    const QHostAddress Literal(Host);
    if (!Literal.isNull()) {
        // An address is matched against the certificate's IP address entries, never its names.
        const QByteArray Text = Literal.toString().toLatin1();
        return X509_check_ip_asc(Cert, Text.constData(), 0) == 1;
    }
    const QByteArray Name = Host.toUtf8();
    return X509_check_host(Cert, Name.constData(), size_t(Name.size()), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS,
                           nullptr)
        == 1;
}

} // namespace

QString FingerprintText(const QByteArray& Sha256)
{
    return QString::fromLatin1(Sha256.toHex(':').toUpper());
}

QByteArray FingerprintFromText(const QString& Text)
{
    QByteArray Hex;
    for (const QChar C : Text) {
        if (C == u':' || C.isSpace())
            continue;
        const char16_t U = C.unicode();
        if (!((U >= u'0' && U <= u'9') || (U >= u'a' && U <= u'f') || (U >= u'A' && U <= u'F')))
            return QByteArray();
        Hex.append(char(C.unicode()));
    }
    if (Hex.size() != 64)
        return QByteArray();
    return QByteArray::fromHex(Hex);
}

QString TlsErrorText(const QString& Fallback)
{
    const unsigned long Code = ERR_get_error();
    ERR_clear_error();
    if (Code == 0)
        return Fallback;
    char Text[256] = {};
    ERR_error_string_n(Code, Text, sizeof Text);
    // "error:0A000086:SSL routines::certificate verify failed": the reason is what users read.
    const QString Full = QString::fromLatin1(Text);
    const qsizetype Reason = Full.lastIndexOf(u':');
    return Reason >= 0 && Reason + 1 < Full.size() ? Full.mid(Reason + 1) : Full;
}

TTlsContext::TTlsContext(TTlsSettings Settings) : settings_(std::move(Settings))
{
    ERR_clear_error();
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ctx_) {
        errorText_ = TlsErrorText(QStringLiteral("cannot create a TLS context"));
        return;
    }
    SSL_CTX_set_app_data(ctx_, this);
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    // A server asking to renegotiate gets a refusal: it would make reads wait for writes and
    // writes for reads, and no FTP server needs it.
    SSL_CTX_set_options(ctx_, SSL_OP_NO_RENEGOTIATION);
    // Callers retry a partial send with the rest of the same data, not always from the same address.
    SSL_CTX_set_mode(ctx_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // The handshake completes whatever the certificate; Inspect decides about trust afterwards.
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_NONE, nullptr);
    LoadSystemStore(ctx_);
    if (!settings_.CaFile.isEmpty()) {
        const QByteArray Path = settings_.CaFile.toLocal8Bit();
        if (SSL_CTX_load_verify_locations(ctx_, Path.constData(), nullptr) != 1)
            errorText_ = TlsErrorText(QStringLiteral("cannot read the CA file")) + QStringLiteral(": ")
                + settings_.CaFile;
    }
    // Sessions are kept here, not in OpenSSL's cache, so that exactly the control connection's
    // session is the one data connections resume.
    SSL_CTX_set_session_cache_mode(ctx_, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(ctx_, &TTlsContext::NewSession);
}

TTlsContext::~TTlsContext()
{
    ForgetSession();
    if (ctx_)
        SSL_CTX_free(ctx_);
}

void TTlsContext::TrustFingerprint(const QByteArray& Sha256)
{
    if (!Sha256.isEmpty() && !settings_.TrustedFingerprints.contains(Sha256))
        settings_.TrustedFingerprints.append(Sha256);
}

void TTlsContext::ForgetSession()
{
    for (SSL_SESSION* Session : sessions_)
        SSL_SESSION_free(Session);
    sessions_.clear();
    if (lastTaken_)
        SSL_SESSION_free(lastTaken_);
    lastTaken_ = nullptr;
}

SSL_SESSION* TTlsContext::TakeSession()
{
    if (!sessions_.isEmpty()) {
        if (lastTaken_)
            SSL_SESSION_free(lastTaken_);
        lastTaken_ = sessions_.takeLast();
    }
    if (lastTaken_)
        SSL_SESSION_up_ref(lastTaken_);
    return lastTaken_;
}

void TTlsContext::KeepSessionsOf(ssl_st* Ssl)
{
    SSL_set_ex_data(Ssl, KeepIndex(), this);
}

int TTlsContext::NewSession(ssl_st* Ssl, ssl_session_st* Session)
{
    auto* Self = static_cast<TTlsContext*>(SSL_get_ex_data(Ssl, KeepIndex()));
    if (!Self)
        return 0; // OpenSSL keeps its reference
    // A server that hands out ticket after ticket cannot make the context grow: the oldest go.
    constexpr qsizetype kMaxSessions = 8;
    while (Self->sessions_.size() >= kMaxSessions)
        SSL_SESSION_free(Self->sessions_.takeFirst());
    Self->sessions_.append(Session);
    return 1; // the reference is ours now
}

TTlsInfo TTlsContext::Inspect(ssl_st* Ssl, const QString& HostName) const
{
    TTlsInfo Info;
    Info.Version = QString::fromLatin1(SSL_get_version(Ssl));
    Info.Cipher = QString::fromLatin1(SSL_get_cipher_name(Ssl));
    Info.Resumed = SSL_session_reused(Ssl) == 1;
    X509* Cert = SSL_get1_peer_certificate(Ssl);
    Info.Peer = CertificateOf(Cert);
    const long Verify = SSL_get_verify_result(Ssl);
    Info.ChainVerified = Cert && Verify == X509_V_OK;
    if (!Cert)
        Info.ChainProblem = QStringLiteral("the server sent no certificate");
    else if (Verify != X509_V_OK)
        Info.ChainProblem = QString::fromLatin1(X509_verify_cert_error_string(Verify));
    Info.HostMatches = NamesHost(Cert, HostName);
    X509_free(Cert);
    if (Info.ChainVerified && Info.HostMatches)
        Info.Trust = TTlsTrust::ttVerified;
    else if (!Info.Peer.Sha256.isEmpty() && settings_.TrustedFingerprints.contains(Info.Peer.Sha256))
        Info.Trust = TTlsTrust::ttPinned;
    return Info;
}
