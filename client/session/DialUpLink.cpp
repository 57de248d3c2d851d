/*
 * Wraps a dial-up backend in a short-lived component for the window's dial-up checks. The factory
 * gives no component when no backend is made or the backend is unavailable.
 */
#include "client/session/DialUpLink.h"

#include "dialup/Tapi.h"

namespace {

using corvane::dialup::TDialBackend;
using corvane::dialup::TTapi;

class TTapiConnections : public TDialUpConnections {
public:
    explicit TTapiConnections(std::unique_ptr<TDialBackend> backend) : tapi_(std::move(backend)) {}

    QStringList ActiveConnections() override
    {
        // Clearing first keeps names from an earlier call out of the list; a failed enumeration
        // yields an empty list.
        tapi_.Connections.clear();
        return tapi_.EnumConnections() ? tapi_.Connections : QStringList();
    }

    // The hang-up goes out at once; the service releases the line after this component is gone.
    void HangUp(const QString& connection) override
    {
        tapi_.ConnectionHandle = tapi_.FindConnection(connection);
        // A zero handle means no line with that name was found, so nothing is hung up.
        if (tapi_.ConnectionHandle != 0)
            tapi_.HangUp();
    }

private:
    TTapi tapi_;
};

} // namespace

TDialUpFactory DialUpFactoryOver(std::function<std::unique_ptr<TDialBackend>()> makeBackend)
{
    return [makeBackend = std::move(makeBackend)]() -> std::unique_ptr<TDialUpConnections> {
        // A missing backend maker is treated like an unavailable service.
        std::unique_ptr<TDialBackend> backend = makeBackend ? makeBackend() : nullptr;
        if (!backend || !backend->Available())
            return nullptr;
        return std::make_unique<TTapiConnections>(std::move(backend));
    };
}

TDialUpFactory SystemDialUpFactory() { return DialUpFactoryOver(&corvane::dialup::MakeSystemDialBackend); }
