#!/usr/bin/env python3
"""The source checks of this folder find what they must, and only that."""

import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import co_await_operands  # noqa: E402
import layer_rules  # noqa: E402
import no_bare_waits  # noqa: E402
import script_locale  # noqa: E402


def problems(checker, code, name="Sample.cpp"):
    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder) / name
        path.write_text(code, encoding="utf-8")
        return list(checker(path))


class CoAwaitOperandsTest(unittest.TestCase):
    def assert_accepted(self, line):
        self.assertEqual(problems(co_await_operands.problems_in, line + "\n"), [], line)

    def test_named_tasks_and_calls_with_plain_arguments_pass(self):
        for line in (
            "co_await task;",
            "co_await std::move(task);",
            "const QString status = co_await repo.checkServiceStatus(service, basedCmd);",
            "status = co_await self.m_repo->check(Stack::tamsoCore, row.service, *tokens.refresh);",
            "co_await answerOf(sink, &KepwareDeviceSink::createKepwareDevice, entry->deviceId, 3);",
            "co_await forward(std::move(request));",
            "const QHostInfo info = co_await qCoro(lookup, &HostLookup::done);",
            "if (ready) co_await runner.run(command);",
            "for (const CommandLine &command : commands)\n    co_await self.excuteCLICmd(command);",
            "else co_await waiter;",
            "auto ask = [&]() -> QCoro::Task<> { answer = co_await showMessageDialog(parent, options); };",
            '// co_await log(QStringLiteral("in a comment"));',
            'const char *text = "co_await f(g());";',
        ):
            self.assert_accepted(line)

    def test_temporaries_and_awaits_inside_expressions_are_refused(self):
        for line in (
            'co_await AppLogger::log(added ? QStringLiteral("a") : QStringLiteral("b"));',
            'co_await AppLogger::log(QStringLiteral("started"));',
            "co_await self.excuteCLICmd(self.installBusServicesCommand(basedCmd));",
            "co_await ProcessRunner::shell().run(command);",
            "co_await qCoro(reply.get()).waitForFinished();",
            "co_await chooser->chooseFolder(this, QString(), start);",
            "co_await QCoro::sleepFor(std::chrono::milliseconds(1));",
            "co_await show({QStringLiteral(\"OK\")});",
            "co_await run([&]() -> QCoro::Task<> { co_return; });",
            "co_return co_await self.startService(service);",
            "result.emplace(co_await action());",
            "if (co_await repo.isRunning(service)) {}",
            "const bool both = co_await first && second;",
        ):
            found = problems(co_await_operands.problems_in, line + "\n")
            self.assertGreaterEqual(len(found), 1, line)


class NoBareWaitsTest(unittest.TestCase):
    def test_fixed_waits_need_a_reason(self):
        code = "\n".join((
            "QTest::qWait(200);",
            "QThread::msleep(5);",
            "std::this_thread::sleep_for(1s);",
            "// UNAVOIDABLE: the kill must fall at different moments",
            "QThread::msleep(delayMs);",
            "QTest::qSleep(10); // UNAVOIDABLE: the child needs a moment it cannot announce",
            "ASSERT_TRUE(QTest::qWaitFor([&] { return done; }));",
            "QTest::qWaitForWindowExposed(&window);",
            '// QTest::qWait(100) in a comment',
            'const char *text = "qWait(100)";',
        ))
        found = problems(no_bare_waits.bare_waits, code + "\n")
        self.assertEqual([number for number, _line in found], [1, 2, 3])


class LayerRulesTest(unittest.TestCase):
    def test_installed_bindings_are_found_even_in_comments(self):
        code = "\n".join((
            "BusCliRepo repo(AppBindings::instance());",
            "AppBindings::install(bindings);",
            "// defaults to AppBindings::instance()",
            "const AppBindings &bindings = m_bindings;",
            "AppBindings::Options options;",
            "SingleInstanceManager::instance();",
            "ProcessRunner &runner = ProcessRunner::shell();",
            "ProcessRunner &runner = self.runner();",
        ))
        found = problems(layer_rules.installed_bindings, code + "\n")
        self.assertEqual([number for number, _line in found], [1, 2, 3, 7])

    def test_common_includes_nothing_from_above(self):
        code = "\n".join((
            '#include "home/data/models/AppInfor.h"',
            '#include "bindings/AppBindings.h"',
            '#  include <startup/ApplicationStartup.h>',
            '#include "common/records/UserModel.h"',
            '#include "platform/PlatformServices.h"',
            '// #include "home/data/models/AppInfor.h" is what this file must not do',
        ))
        found = problems(layer_rules.upward_includes, code + "\n")
        self.assertEqual([number for number, _line in found], [1, 2, 3])

    def test_screens_reach_below_only_through_the_logic(self):
        code = "\n".join((
            '#include "home/data/kepware/KepwareExportCheck.h"',
            '#include "bindings/AppBindings.h"',
            '#include "common/SecureStorage.h"',
            "    AppBindings bindings;",
            '#include "home/logic/shell/ScreenFlows.h"',
            '#include "common/models/KepwareDevice.h"',
            '#include "home/presentation/shell/ScreenContext.h"',
            "    ScreenFlows flows;",
        ))
        found = problems(layer_rules.reaches_below_the_logic, code + "\n")
        self.assertEqual([number for number, _line in found], [1, 2, 3, 4])


class ScriptLocaleTest(unittest.TestCase):
    def first_problem(self, text):
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "script.sh"
            path.write_text(text, encoding="utf-8")
            return script_locale.sources_the_locale_first(path)

    def test_a_script_must_source_the_locale_before_it_starts_anything(self):
        head = '#!/usr/bin/env bash\nset -euo pipefail\nroot="$(cd "$(dirname "$0")/.." && pwd)"\n'
        self.assertIsNone(self.first_problem(head + '. "$root/scripts/utf8-locale.sh"\n"$root/scripts/build.sh"\n'))
        self.assertIsNone(self.first_problem('#!/bin/bash\nset -e\n. "$(dirname "$0")/utf8-locale.sh"\nwine x.exe\n'))
        self.assertIn("before it sources", self.first_problem(head + '"$root/scripts/build.sh"\n. "$root/scripts/utf8-locale.sh"\n'))
        self.assertIn("never sources", self.first_problem(head + "# nothing else\n"))


if __name__ == "__main__":
    unittest.main()
