#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>

class QWidget;
class NoticeBar;

// The warning before the whole stack is uninstalled, with a fresh empty
// password field each time. "Gỡ cài đặt" compares the typed text, without
// surrounding white space, to `expectedPassword`: equal closes the dialog and
// runs `onConfirmed`; otherwise the red notice "Mật khẩu không đúng!" shows
// and the dialog stays. Completes when the dialog closes.
QCoro::Task<> showUninstallDialog(QWidget *context, QString expectedPassword, NoticeBar *noticeBar,
                                  std::function<void()> onConfirmed);
