/*
 * Builds a preferences form from the held settings and the ini file, then checks it in place
 * before it is saved. The checks run in a fixed order: numbers, texts, the proxy password, skip
 * masks, editor rows and non-proxy lines. The first problem stops the check and comes back as a
 * refusal naming the page, the control and a message. Number and text fields are reached through
 * member pointers in two tables. EditorEntries rebuilds the "extensions,editor" strings that
 * ReadPreferencesForm splits.
 */
#include "client/dialogs/PreferencesForm.h"

#include "platform/IniFile.h"

#include <array>

namespace {

using S = TSettings;

// NumberTexts is matched to this table by position in both ReadPreferencesForm and
// CheckPreferencesForm, so reordering it pairs texts with the wrong fields. Bounds are inclusive:
// Retry accepts 0 through 999.
const std::array Numbers{
    TPreferenceNumber{"txtTimeout", "Connect Timeout", ppAdvanced, &S::Delay, 1, 999},
    TPreferenceNumber{"txtRetry", "Retry Count", ppAdvanced, &S::Retry, 0, 999},
    TPreferenceNumber{"txtRetryDelay", "Retry Delay", ppAdvanced, &S::RetryDelay, 0, 999},
    TPreferenceNumber{"txtIdleInterval", "Interval", ppOptions, &S::IdleTime, 0, 255},
    TPreferenceNumber{"txtProxyPort", "Port", ppProxy, &S::ProxyPort, 1, 65535},
};

// The texts the user types, each trimmed and checked before the form is written.
struct TTextField {
    const char* Name;
    const char* Caption;
    TPreferencesPage Page;
    // Member pointer to the TSettings text. CheckPreferencesForm trims that text in place before
    // checking it.
    QString TSettings::*Field;
};

const std::array Texts{
    TTextField{"txtEmail", "E-mail address", ppGeneral, &S::Email},
    TTextField{"txtLocalPath", "Default Local Path", ppGeneral, &S::Path},
    TTextField{"txtLogFile", "Log File", ppGeneral, &S::LogFile},
    TTextField{"txtViewer", "File Viewer", ppGeneral, &S::Viewer},
    TTextField{"txtConnectWAV", "Wav file (On Connect)", ppAdvanced, &S::ConnectWav},
    TTextField{"txtTransferWAV", "Wav file (On Transfer Complete)", ppAdvanced, &S::TransferWav},
    TTextField{"pnlFont", "Font", ppOptions, &S::FontName},
    TTextField{"txtEditor", "Default Local Editor", ppEditors, &S::Editor},
    TTextField{"txtService", "Service", ppDDE, &S::DDEService},
    TTextField{"txtTopic", "Topic", ppDDE, &S::DDETopic},
    TTextField{"txtCommand", "Command", ppDDE, &S::DDECommand},
    TTextField{"txtProxyHost", "Host", ppProxy, &S::ProxyHost},
    TTextField{"txtProxyUser", "Username", ppProxy, &S::ProxyUser},
};

QString Named(const char* caption, TPreferencesPage page, const QString& message)
{
    // For example, Named("Port", ppProxy, "Value must be in the range 1-65535") gives "Port (page
    // Proxy): Value must be in the range 1-65535".
    return QStringLiteral("%1 (page %2): %3")
        .arg(QString::fromLatin1(caption), PreferencesPageCaption(page), message);
}

// Why the settings file cannot hold `text` as it is, or nothing.
QString StorageProblem(const QString& text)
{
    // An empty result means the text is accepted; every caller tests isEmpty().
    return TIniDocument::CheckValue(text);
}

}  // namespace

QString PreferencesPageCaption(TPreferencesPage page)
{
    // Indexed by the enum value, so this order must follow TPreferencesPage, and page must be one
    // of its nine values.
    static const char* const captions[] = {"General", "Advanced", "View", "Options", "Transfer",
                                           "Skip List", "Editors", "DDE", "Proxy"};
    return QString::fromLatin1(captions[page]);
}

std::span<const TPreferenceNumber> PreferenceNumbers() { return Numbers; }

QString RangeMessage(int lowest, int highest)
{
    return QStringLiteral("Value must be in the range %1-%2").arg(lowest).arg(highest);
}

bool InRange(const QString& text, int lowest, int highest)
{
    // Only digits are accepted, plus a leading '-' when more text follows. " 5", "+5", "5.0" and
    // "-" all fail, while "-3" passes the scan but fails a lowest of 0.
    bool whole = !text.isEmpty();
    for (qsizetype i = 0; i < text.size() && whole; ++i)
        whole = (text[i] >= u'0' && text[i] <= u'9') || (i == 0 && text.size() > 1 && text[i] == u'-');
    bool ok = false;
    // Parsing as qlonglong lets "99999999999" be refused by the range check instead of wrapping.
    // Any text that does not parse leaves ok false.
    const qlonglong value = whole ? text.toLongLong(&ok) : 0;
    return ok && value >= lowest && value <= highest;
}

TPreferencesForm ReadPreferencesForm(const TSettings& held, const TIniFile& ini)
{
    TPreferencesForm form;
    form.Values = held;
    const TIniSection setup = ini.ReadSection(QStringLiteral("Setup"));
    // HideHeader and SelectLine come from the Setup section rather than from held. A missing key
    // gives the default TSettings value.
    form.Values.HideHeader = setup.Boolean(QStringLiteral("HideHeader"), TSettings{}.HideHeader);
    form.Values.SelectLine = setup.Boolean(QStringLiteral("SelectLine"), TSettings{}.SelectLine);
    // One text per Numbers entry, in table order.
    for (const TPreferenceNumber& n : Numbers)
        form.NumberTexts.append(QString::number(held.*n.Field));
    for (const QString& entry : ini.ReadList(QStringLiteral("Editors"), QStringLiteral("e"))) {
        const qsizetype comma = entry.indexOf(u',');
        // Splits at the first comma, so "txt,notepad.exe" becomes {"txt", "notepad.exe"}. An entry
        // without a comma gets an empty editor.
        form.Editors.append(comma < 0 ? TEditorRow{entry, QString()}
                                      : TEditorRow{entry.left(comma), entry.mid(comma + 1)});
    }
    form.ProxyLines = held.NoProxyHosts;
    return form;
}

std::optional<TPreferenceRefusal> CheckPreferencesForm(TPreferencesForm& form)
{
    TSettings& v = form.Values;
    const TSettings defaults;
    for (qsizetype i = 0; i < qsizetype(Numbers.size()); ++i) {
        const TPreferenceNumber& n = Numbers[i];
        // A missing text counts as empty.
        const QString text = i < form.NumberTexts.size() ? form.NumberTexts[i].trimmed() : QString();
        if (text.isEmpty()) {
            // An empty number is not refused; it falls back to the default.
            v.*n.Field = defaults.*n.Field;  // what the key reads back as
            continue;
        }
        if (!InRange(text, n.Lowest, n.Highest))
            return TPreferenceRefusal{n.Page, QString::fromLatin1(n.Name),
                                      Named(n.Caption, n.Page, RangeMessage(n.Lowest, n.Highest))};
        // toInt cannot overflow here, because InRange has already bounded the value within the
        // table's int limits.
        v.*n.Field = text.toInt();
    }
    for (const TTextField& t : Texts) {
        QString& text = v.*t.Field;
        // The text is trimmed in place, so fields checked before a refusal stay trimmed.
        text = text.trimmed();
        if (const QString problem = StorageProblem(text); !problem.isEmpty())
            return TPreferenceRefusal{t.Page, QString::fromLatin1(t.Name), Named(t.Caption, t.Page, problem)};
    }
    // The password keeps its blanks: it is stored scrambled.
    if (v.ProxyPass.contains(u'\r') || v.ProxyPass.contains(u'\n') || v.ProxyPass.contains(QChar(0)))
        return TPreferenceRefusal{ppProxy, QStringLiteral("txtProxyPass"),
                                  Named("Password", ppProxy, TIniDocument::CheckValue(QStringLiteral("\n")))};

    QStringList masks;
    // Blank masks are dropped, and the rest are stored trimmed.
    for (const QString& mask : v.SkipList) {
        const QString kept = mask.trimmed();
        if (kept.isEmpty())
            continue;
        if (const QString problem = StorageProblem(kept); !problem.isEmpty())
            return TPreferenceRefusal{ppSkipList, QStringLiteral("SkipList"),
                                      Named("Skip list", ppSkipList, problem)};
        masks.append(kept);
    }
    v.SkipList = masks;

    QList<TEditorRow> rows;
    for (const TEditorRow& row : form.Editors) {
        const TEditorRow kept{row.Extensions.trimmed(), row.Editor.trimmed()};
        // Only fully blank rows are dropped. A row with just an editor is kept with empty
        // extensions.
        if (kept.Extensions.isEmpty() && kept.Editor.isEmpty())
            continue;
        // A comma in the extensions would make ReadPreferencesForm split the entry in the wrong
        // place.
        if (kept.Extensions.contains(u','))
            return TPreferenceRefusal{ppEditors, QStringLiteral("EditorList"),
                                      Named("Extension(s)", ppEditors,
                                            QStringLiteral("\"%1\" holds a \",\"").arg(kept.Extensions))};
        // Checks the entry exactly as EditorEntries will write it.
        if (const QString problem = StorageProblem(kept.Extensions + u',' + kept.Editor); !problem.isEmpty())
            return TPreferenceRefusal{ppEditors, QStringLiteral("EditorList"), Named("Editors", ppEditors, problem)};
        rows.append(kept);
    }
    form.Editors = rows;

    QStringList lines;
    for (const QString& line : form.ProxyLines) {
        const QString kept = line.trimmed();
        // Unlike skip masks, empty lines are kept here.
        if (const QString problem = StorageProblem(kept); !problem.isEmpty())
            return TPreferenceRefusal{ppProxy, QStringLiteral("MemoProxy"),
                                      Named("Non-proxy hosts", ppProxy, problem)};
        lines.append(kept);
    }
    form.ProxyLines = lines;
    // On success, Values, Editors and ProxyLines are all trimmed.
    return std::nullopt;
}

QStringList EditorEntries(const QList<TEditorRow>& rows)
{
    QStringList entries;
    for (const TEditorRow& row : rows)
        entries.append(row.Extensions + u',' + row.Editor);
    return entries;
}
