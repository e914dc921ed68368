// The Kepware device operations: each runs under the token policy with a
// fresh client and shares one shape of failure reporting.
#include "home/data/tamso_core/TamsoCoreRepo.h"

#include "common/AppException.h"
#include "common/records/JsonFields.h"
#include "home/data/tamso_core/TamsoCoreOperations.h"

using Json = nlohmann::ordered_json;

// The failure prefix of one operation, and whether its log lines end with a
// line end: for an operation error or missing data, and for a raised error.
struct TamsoCoreRepo::DeviceOperation
{
    // Starts every failure message of the operation, followed by ": " and the reason, e.g. "Failed
    // to fetch devices: No data received".
    QString prefix;
    // Line end used when the service answers with an error or with no data.
    LineEnd errorLineEnd;
    // Line end used when getting the client, sending, or `read` throws.
    LineEnd raisedLineEnd;
};

namespace {

// Builds a code-0 failure without writing anything; the caller decides whether to report it
// (create does, update does not).
ResState<KepwareDevice> failure(const QString &message)
{
    return ResFailed<KepwareDevice>(AppError{0, std::nullopt, message});
}

} // namespace

// Each call builds a fresh client, so the request passes the retry and header links. A service
// error becomes a failure with code 401 for an authentication failure and 0 otherwise. A missing
// data object becomes "No data received". Otherwise the data goes to `read`, which may succeed,
// return its own failure, or throw. Anything thrown by the client, the send or `read` is caught
// and reported with the raised line end.
template <typename T>
QCoro::Task<ResState<T>> TamsoCoreRepo::runDeviceOperation(TamsoCoreRepo self, DeviceOperation operation,
                                                           GraphqlRequest request,
                                                           std::function<ResState<T>(const Json &)> read)
{
    // Captures `operation` and `self` by reference; both live in the coroutine frame, so they stay
    // valid across the suspensions below.
    const auto fail = [&](const QString &reason, LineEnd end, int code = 0) {
        const QString message = operation.prefix + QStringLiteral(": ") + reason;
        self.report(QStringLiteral("❌ TamsoCoreRepo: ") + message, end);
        return ResFailed<T>(AppError{code, std::nullopt, message});
    };
    // The thrown text is carried out of the handler, and the failure is built after it.
    std::optional<QString> raised;
    try {
        const GraphqlClient client = co_await self._getClient();
        const GraphqlResult result = co_await client.send(request);
        // Still refused after renewal and sign-in were tried: the session is
        // over, which its code tells the callers.
        const int code = result.error && result.error->isAuthFailure() ? kSessionRefusedCode : 0;
        if (result.error)
            co_return fail(result.error->toString(), operation.errorLineEnd, code);
        if (!result.data)
            co_return fail(QStringLiteral("No data received"), operation.errorLineEnd);
        // The result of `read` is returned unchanged. It is not reported again here.
        co_return read(*result.data);
    } catch (const std::exception &error) {
        raised = exceptionText(error);
    }
    co_return fail(*raised, operation.raisedLineEnd);
}

// Copies the repository into the lambda so the operation owns what it uses; the lambda only runs
// once ensureAccessToken has found no refusal.
QCoro::Task<ResState<QList<KepwareDevice>>> TamsoCoreRepo::getKepwareDevices() const
{
    const TamsoCoreRepo self = *this;
    return _withTokenRefresh<QList<KepwareDevice>>([self] {
        const DeviceOperation operation{QStringLiteral("Failed to fetch devices"), LineEnd::Newline, LineEnd::None};
        return runDeviceOperation<QList<KepwareDevice>>(
            self, operation, TamsoCoreOperations::getKepwareDevices(), [](const Json &data) {
                QList<KepwareDevice> devices;
                // A missing field gives an empty list. A field that is present but not an array
                // throws, which reports "Failed to fetch devices: getAllKepwareDevices is not a
                // list" with no line end. A throw from any element's fromJson fails the whole
                // fetch.
                const Json *list = JsonFields::present(data, "getAllKepwareDevices");
                if (!list)
                    return ResSuccess<QList<KepwareDevice>>(devices);
                if (!list->is_array())
                    throw TextFailure(QStringLiteral("getAllKepwareDevices is not a list"));
                for (const Json &element : *list)
                    devices.append(KepwareDevice::fromJson(element));
                return ResSuccess<QList<KepwareDevice>>(devices);
            });
    });
}

QCoro::Task<ResState<KepwareDevice>> TamsoCoreRepo::createKepwareDevice(QString deviceId, int port) const
{
    const TamsoCoreRepo self = *this;
    return _withTokenRefresh<KepwareDevice>([self, deviceId, port] {
        const DeviceOperation operation{QStringLiteral("Failed to create device"), LineEnd::None, LineEnd::None};
        return runDeviceOperation<KepwareDevice>(
            self, operation, TamsoCoreOperations::createKepwareDevice(deviceId, port), [self](const Json &data) {
                const Json *created = JsonFields::present(data, "createKepwareDevice");
                if (!created) {
                    const QString message = QStringLiteral("Failed to create device: Invalid response format");
                    self.report(QStringLiteral("❌ TamsoCoreRepo: ") + message, LineEnd::None);
                    return failure(message);
                }
                return ResSuccess<KepwareDevice>(KepwareDevice::fromJson(*created));
            });
    });
}

QCoro::Task<ResState<KepwareDevice>> TamsoCoreRepo::updateKepwareDevicePort(QString deviceId, int port) const
{
    const TamsoCoreRepo self = *this;
    return _withTokenRefresh<KepwareDevice>([self, deviceId, port] {
        const DeviceOperation operation{QStringLiteral("Failed to update device port"), LineEnd::Newline,
                                        LineEnd::Newline};
        return runDeviceOperation<KepwareDevice>(
            self, operation, TamsoCoreOperations::updateKepwareDevicePort(deviceId, port), [](const Json &data) {
                // The same missing-field failure as create, but it is returned without a log line.
                const Json *updated = JsonFields::present(data, "updateKepwareDevicePort");
                if (!updated)
                    return failure(QStringLiteral("Failed to update device port: Invalid response format"));
                return ResSuccess<KepwareDevice>(KepwareDevice::fromJson(*updated));
            });
    });
}

QCoro::Task<ResState<QString>> TamsoCoreRepo::deleteKepwareDevice(QString deviceId) const
{
    const TamsoCoreRepo self = *this;
    return _withTokenRefresh<QString>([self, deviceId] {
        // The identifier comes back on any answer that carries data, even an empty one; only
        // errors, missing data or exceptions fail.
        const DeviceOperation operation{QStringLiteral("Failed to delete device"), LineEnd::None, LineEnd::None};
        // What the service says about the removal is not examined.
        return runDeviceOperation<QString>(self, operation, TamsoCoreOperations::removeKepwareDevice(deviceId),
                                           [deviceId](const Json &) { return ResSuccess<QString>(deviceId); });
    });
}
