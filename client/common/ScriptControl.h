#pragma once
// A running script as the session sees it. The window's automation (client/session/AutomationLink.h)
// implements it; TNoScripts is for fakes in which no script ever runs.
class TScriptControl {
public:
    virtual ~TScriptControl() = default;
    virtual bool ScriptRunning() const = 0;
    // The chain a script command started ended: take the next command.
    virtual void ContinueScript() = 0;
    // "&Abort" while a script runs stops it.
    virtual void StopScript() = 0;
};

class TNoScripts : public TScriptControl {
public:
    bool ScriptRunning() const override { return false; }
    void ContinueScript() override {}
    void StopScript() override {}
};
