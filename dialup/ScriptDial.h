#pragma once
// The dial of a running script: DIAL names an entry, the script goes on once the link is up;
// HANGUP ends the link. The window owns one for the life of the session and routes its texts to
// the session log.
#include "dialup/Tapi.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace corvane::dialup {

class TScriptDial : public QObject {
public:
    // Makes the component each DIAL uses; the default dials through the system's service.
    using TTapiFactory = std::function<std::unique_ptr<TTapi>()>;
    explicit TScriptDial(TTapiFactory makeTapi = {}, QObject* owner = nullptr);
    ~TScriptDial() override;

    // Every stage and notice of the dial, for the session log (error: an error text).
    std::function<void(const QString& text, bool error)> OnLog;
    // The link is up: the script goes on with its next command.
    std::function<void()> OnLinkUp;
    // No link came of the DIAL (every attempt failed, or the system cannot dial): the script
    // cannot go on.
    std::function<void(const QString& text)> OnDialFailed;
    // The link dropped, or was hung up, after it was up.
    std::function<void(const QString& text)> OnLinkDown;

    // DIAL: dials `entry`. When a link to the entry is already up, the script goes on at once
    // (dialling it again would drop that link first).
    void Dial(const QString& entry);
    // HANGUP: ends the link of the last DIAL when it holds one, else the first active dial-up
    // connection. Does not wait for the line to be released.
    void HangUp();

    bool LinkUp() const { return linkUp_; }
    // The component of the last DIAL (null before the first).
    TTapi* Tapi() const { return tapi_.get(); }

private:
    void Wire(TTapi& tapi);
    void Log(const QString& text, bool error);

    TTapiFactory makeTapi_;
    std::unique_ptr<TTapi> tapi_;
    bool linkUp_ = false;
};

} // namespace corvane::dialup
