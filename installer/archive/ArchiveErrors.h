#pragma once
// The archive reader reports every failure as one of these typed errors; each carries the
// message the setup program shows.
#include <QString>

#include <stdexcept>

class ECompressError : public std::runtime_error {
public:
    explicit ECompressError(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message)
    {
    }
    QString Message() const { return FMessage; }

private:
    QString FMessage;
};

class EInvalidHeader : public ECompressError {
public:
    EInvalidHeader() : ECompressError(QStringLiteral("Can't recognize compressed file header")) {}
};

class EInvalidHeaderArchiveType : public ECompressError {
public:
    EInvalidHeaderArchiveType() : ECompressError(QStringLiteral("Archive type must be caMulti")) {}
};

class EUnrecognizedCompressionMethod : public ECompressError {
public:
    explicit EUnrecognizedCompressionMethod(const QString& name)
        : ECompressError(QStringLiteral("Unrecognized compression method: \"") + name + QStringLiteral("\" in header"))
    {
    }
};

class EInsufficientDiskSpace : public ECompressError {
public:
    explicit EInsufficientDiskSpace(const QString& targetPath)
        : ECompressError(QStringLiteral("Not enough disk space to expand ") + targetPath)
    {
    }
};

class EBadChecksum : public ECompressError {
public:
    EBadChecksum() : ECompressError(QStringLiteral("Bad checksum during expansion -- data may be invalid")) {}
};

class EInvalidKey : public ECompressError {
public:
    EInvalidKey() : ECompressError(QStringLiteral("File locked -- valid key required")) {}
};

class ELZHBadDecodeTable : public ECompressError {
public:
    ELZHBadDecodeTable() : ECompressError(QStringLiteral("Bad decode table in archive!")) {}
};

// An entry whose stored name is absolute or climbs out with "..": it is never written.
class EUnsafeEntryName : public ECompressError {
public:
    explicit EUnsafeEntryName(const QString& name)
        : ECompressError(QStringLiteral("Archive entry \"") + name
                         + QStringLiteral("\" would be written outside the target folder"))
    {
    }
};

// A target file that cannot be created or written (creation failures are raised only with
// ExceptionOnFileError; a failed write always is).
class EFileError : public ECompressError {
public:
    EFileError(const QString& path, const QString& reason)
        : ECompressError(QStringLiteral("Cannot write \"") + path + QStringLiteral("\": ") + reason)
    {
    }
};
