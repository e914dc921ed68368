#pragma once

// Object names of the home dashboard, for its style sheet and tests.
namespace HomeObjectNames {

inline constexpr const char *screen = "homeScreen";
inline constexpr const char *configureDnsButton = "homeConfigureDnsButton";
inline constexpr const char *configurePortsButton = "homeConfigurePortsButton";
inline constexpr const char *statusCard = "homeStatusCard";
inline constexpr const char *loadingSpinner = "homeLoadingSpinner";
inline constexpr const char *startButton = "homeStartButton";
inline constexpr const char *stopButton = "homeStopButton";
inline constexpr const char *statusTimer = "homeStatusTimer";
inline constexpr const char *stopConfirmDialog = "homeStopConfirmDialog";
inline constexpr const char *startErrorDialog = "homeStartErrorDialog";
inline constexpr const char *portsNeedStopDialog = "homePortsNeedStopDialog";

// One row per service: "homeServiceRow_postgres", "homeServiceRow_mosquitto",
// "homeServiceRow_tamso-core"; inside each, the dot, the label and the status word.
inline constexpr const char *serviceRowPrefix = "homeServiceRow_";
inline constexpr const char *serviceDot = "homeServiceDot";
inline constexpr const char *serviceLabel = "homeServiceLabel";
inline constexpr const char *serviceStatus = "homeServiceStatus";

} // namespace HomeObjectNames
