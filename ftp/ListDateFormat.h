#pragma once
// The listing's date column: a date and time written with the locale's short date format, a space
// and the locale's short time format.
//
// QLocale::toString with a format string parses that format again for every call, which costs more
// than parsing the whole listing line. The formats are therefore compiled once per listing into a
// list of pieces (numbers, names, literal text). A format this compiler does not know, or a locale
// whose output the compiled form does not reproduce exactly, falls back to QLocale per call.
#include <QLocale>
#include <QString>
#include <QStringList>
#include <vector>

// A calendar date and wall-clock time as read from a listing (no time zone: servers print local time).
struct ListDateTime {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};

class ListDateFormat {
public:
    // The C locale's short formats.
    ListDateFormat();
    ListDateFormat(const QLocale& locale, const QString& dateFormat, const QString& timeFormat);
    // The locale's own short date and time formats.
    static ListDateFormat FromLocale(const QLocale& locale);

    // Writes "<date> <time>" into out (replacing its text, reusing its buffer when it owns one).
    // The date must be valid.
    void Format(const ListDateTime& when, QString& out) const;

    // True when every call goes through QLocale (format or locale not compiled).
    bool UsesFallback() const { return m_fallback; }

private:
    enum class PieceKind : unsigned char {
        Literal, Day, Day2, DayName, LongDayName, Month, Month2, MonthName, LongMonthName,
        Year2, Year4, Hour, Hour2, Hour12, Hour12_2, Minute, Minute2, Second, Second2, AmPm,
    };
    struct Piece {
        PieceKind Kind;
        int LiteralIndex = -1;
    };

    static constexpr qsizetype kMaxLength = 256;

    bool Compile(const QString& format, bool isTime);
    qsizetype MaxLength() const;
    void CompileAll();
    void FormatFallback(const ListDateTime& when, QString& out) const;

    QLocale m_locale;
    QString m_dateFormat;
    QString m_timeFormat;
    std::vector<Piece> m_pieces;  // date pieces, a literal space, time pieces
    QStringList m_literals;
    QString m_monthNames[12];
    QString m_longMonthNames[12];
    QString m_dayNames[7];
    QString m_longDayNames[7];
    bool m_fallback = false;
};
