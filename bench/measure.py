#!/usr/bin/python3
"""Runs every benchmark of TamsoDozi side by side with its floor and prints one
table of figures and ratios. Called by bench/run.sh inside a virtual display,
after the release build.

    measure.py --root SOURCE --build BUILD --release-url URL [--quick] [--only fleet,...]

Every program run here is started by this script in a session of its own and
ended through that session.
"""

import argparse
import json
import os
import select
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


class Settings:
    def __init__(self, quick):
        self.quick = quick
        self.startup_runs = 3 if quick else 10
        self.idle_seconds = 8 if quick else 60
        self.runner_queries = 60 if quick else 1000
        self.python_repeat = 1 if quick else 3
        self.min_time = "0.05" if quick else "0.5"
        self.fleet_panels = (1000,) if quick else (1000, 10000)
        self.fleet_seconds = 5 if quick else 20


# ---------------------------------------------------------------- processes

def monotonic_ns():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC)


def end_session(process):
    """Ends a program started with start_new_session, with everything it started."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def first_frame_ns(log_path, process, timeout=60.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        with open(log_path, "rb") as log:
            for line in log:
                if line.startswith(b"first-frame-ns: "):
                    return int(line.split()[1])
        if process.poll() is not None:
            raise RuntimeError("%s ended before its first frame" % process.args[0])
        time.sleep(0.005)
    raise RuntimeError("%s painted no frame within %d s" % (process.args[0], timeout))


def proc_status(pid, key):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise KeyError(key)


def context_switches(pid):
    """Voluntary and involuntary switches of every thread: each one a wake-up."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, task)) as status:
                for line in status:
                    if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass
    return total


def children_ticks(pid):
    """CPU time of children already waited for (the finished status queries)."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[13]) + int(fields[14])  # cutime, cstime


# ---------------------------------------------------------------- profiles

class Profile:
    """An empty user profile in a folder of its own, with the simulators first on PATH."""

    def __init__(self, build, release_url):
        self.home = tempfile.mkdtemp(prefix="tamso-bench-")
        self.env = dict(os.environ)
        self.env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.home, "run"),
            "PATH": os.path.join(build, "testbed") + os.pathsep + os.environ.get("PATH", ""),
            "TAMSO_SIM_STATE": os.path.join(self.home, "simulator", "simulator_state.json"),
            "TAMSO_REPORT_FIRST_FRAME": "1",
        })
        os.makedirs(os.path.join(self.home, "simulator"))
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        settings = os.path.join(self.home, "bench-settings.ini")
        with open(settings, "w") as file:
            file.write("releaseRepositoryBaseUrl=%s\n" % release_url)
        self.env["TAMSO_SETTINGS_INI"] = settings

    def remove(self):
        shutil.rmtree(self.home, ignore_errors=True)


def installed_stack(build, profile):
    """Turns the profile into an installed, running stack, so the program opens the home dashboard."""
    folder = os.path.join(profile.home, "stack")
    tool_folder = os.path.join(folder, "tamso-bus-cli")
    os.makedirs(tool_folder)
    shutil.copy2(os.path.join(build, "testbed", "tamso_cli.exe"), tool_folder)
    with open(profile.env["TAMSO_SIM_STATE"], "w") as file:
        json.dump({
            "services": {"postgres": "running", "mosquitto": "running", "tamso-core": "running"},
            "windowsServices": {"TamsoBUS": "running", "TamsoBROKER": "running"},
        }, file)
    subprocess.run([os.path.join(build, "bin", "home_profile_setup"), folder], env=profile.env, check=True,
                   stdout=subprocess.DEVNULL)


def start_program(command, profile, log_path):
    with open(log_path, "wb") as log:
        started = monotonic_ns()
        process = subprocess.Popen(command, env=profile.env, stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, start_new_session=True)
    return process, started


# ---------------------------------------------------------------- 1. start-up

def one_start(command, build, release_url):
    profile = Profile(build, release_url)
    log_path = os.path.join(profile.home, "program.log")
    process, started = start_program(command, profile, log_path)
    try:
        frame = first_frame_ns(log_path, process)
        time.sleep(1.0)  # what start-up still does right after the frame counts into its peak
        peak_kb = proc_status(process.pid, "VmHWM")
    finally:
        end_session(process)
        profile.remove()
    return (frame - started) / 1e9, peak_kb / 1024.0


def measure_startup(settings, build, release_url):
    program = [os.path.join(build, "bin", "tamso_dozi")]
    bare = [os.path.join(build, "bin", "bare_window")]
    one_start(program, build, release_url)  # the files reach the page cache
    one_start(bare, build, release_url)
    runs = {"program": [], "bare": []}
    for _ in range(settings.startup_runs):
        runs["bare"].append(one_start(bare, build, release_url))
        runs["program"].append(one_start(program, build, release_url))
    return {name: (statistics.median(r[0] for r in values), statistics.median(r[1] for r in values))
            for name, values in runs.items()}


# ---------------------------------------------------------------- 2. idle

def xdotool(profile, *arguments):
    result = subprocess.run(["xdotool", *arguments], env=profile.env, capture_output=True, text=True)
    return result.stdout.split()


def cpu_ns(pid):
    """CPU time of every thread in nanoseconds: finer than the 10 ms clock ticks of /proc/PID/stat."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as schedstat:
                total += int(schedstat.read().split()[0])
        except FileNotFoundError:
            pass
    return total


def idle_sample(pid, seconds):
    ns, children, switches = cpu_ns(pid), children_ticks(pid), context_switches(pid)
    time.sleep(seconds)
    ns = cpu_ns(pid) - ns
    children = children_ticks(pid) - children
    switches = context_switches(pid) - switches
    return {
        "cpu_percent": 100.0 * ns / 1e9 / seconds,
        "children_cpu_percent": 100.0 * children / CLOCK_TICKS / seconds,
        "wakeups_per_s": switches / seconds,
    }


def measure_idle(settings, build, release_url):
    results = {}
    profile = Profile(build, release_url)
    try:
        installed_stack(build, profile)
        log_path = os.path.join(profile.home, "program.log")
        process, _ = start_program([os.path.join(build, "bin", "tamso_dozi")], profile, log_path)
        try:
            first_frame_ns(log_path, process)
            time.sleep(5.0)  # boot routing and the first poll
            with open(log_path, errors="replace") as log:
                text = log.read()
            # Boot routing opens the home dashboard once the core service reports running.
            results["on_home"] = "--status tamso-core\nstdout:\nrunning" in text
            results["dashboard"] = idle_sample(process.pid, settings.idle_seconds)
            windows = xdotool(profile, "search", "--onlyvisible", "--name", "^tamso_dozi$")
            if windows:
                geometry = dict(line.split("=") for line in
                                xdotool(profile, "getwindowgeometry", "--shell", windows[0]))
                # The caption strip's "Hide to tray" button: 14 px, 10 px from the right, 30 px strip.
                xdotool(profile, "mousemove", "--window", windows[0], str(int(geometry["WIDTH"]) - 17), "15",
                        "click", "1")
                time.sleep(2.0)
            results["hidden_ok"] = not xdotool(profile, "search", "--onlyvisible", "--name", "^tamso_dozi$")
            results["hidden"] = idle_sample(process.pid, settings.idle_seconds)
        finally:
            end_session(process)

        log_path = os.path.join(profile.home, "bare.log")
        process, _ = start_program([os.path.join(build, "bin", "bare_window")], profile, log_path)
        try:
            first_frame_ns(log_path, process)
            time.sleep(2.0)
            results["bare"] = idle_sample(process.pid, settings.idle_seconds)
        finally:
            end_session(process)
    finally:
        profile.remove()
    return results


# ---------------------------------------------------------------- 3. runner

def measure_runner(settings, build, release_url):
    profile = Profile(build, release_url)
    try:
        with open(profile.env["TAMSO_SIM_STATE"], "w") as file:
            json.dump({"services": {"tamso-core": "running"}}, file)
        output = os.path.join(profile.home, "runner.json")
        subprocess.run([os.path.join(build, "bin", "runner_overhead_bench"),
                        os.path.join(build, "testbed", "tamso_cli.exe"), str(settings.runner_queries), output],
                       env=profile.env, check=True, stdout=subprocess.DEVNULL)
        with open(output) as file:
            return json.load(file)
    finally:
        profile.remove()


# ---------------------------------------------------------------- 4.-6. in-process

def google_benchmark(executable, settings, filter_text=None):
    command = [executable, "--benchmark_format=json", "--benchmark_min_time=" + settings.min_time]
    if filter_text:
        command.append("--benchmark_filter=" + filter_text)
    result = subprocess.run(command, check=True, capture_output=True, text=True)
    report = json.loads(result.stdout)
    # "name/real_time" for benchmarks timed by the wall clock
    return {entry["name"].removesuffix("/real_time"): entry for entry in report["benchmarks"]}


def seconds_of(entry, clock="real_time"):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry.get("time_unit", "ns")]
    return entry[clock] * scale


def python_json(command):
    result = subprocess.run(["/usr/bin/python3", *command], check=True, capture_output=True, text=True)
    return json.loads(result.stdout)


def measure_kepware(settings, root, build):
    ours = google_benchmark(os.path.join(build, "bin", "kepware_files_bench"), settings,
                            "generateProject|syncProjectPorts|scanProject|parseProject")
    template = os.path.join(root, "assets", "kepware", "kw_template.json")
    results = {}
    for devices in (1000, 10000):
        reference = python_json([os.path.join(root, "bench", "kepware_reference.py"), "--template", template,
                                 "--devices", str(devices), "--repeat", str(settings.python_repeat)])
        results[devices] = {
            # CPU time on both sides: this machine is shared, and both are single-threaded
            "generate": seconds_of(ours["generateProject/%d" % devices], "cpu_time"),
            "sync": seconds_of(ours["syncProjectPorts/%d" % devices], "cpu_time"),
            "generate_python": reference["generate_s"]["cpu_min"],
            "sync_python": reference["sync_s"]["cpu_min"],
            "scan": seconds_of(ours["scanProject/%d" % devices], "cpu_time"),
            "parse": seconds_of(ours["parseProject/%d" % devices], "cpu_time"),
        }
    return results


def measure_spreadsheet(settings, root, build):
    folder = tempfile.mkdtemp(prefix="tamso-bench-sheet-")
    try:
        sheet = os.path.join(folder, "devices.xlsx")
        executable = os.path.join(build, "bin", "kepware_files_bench")
        subprocess.run([executable, "--write-device-sheet", sheet], check=True)
        ours_all = google_benchmark(executable, settings, "readDeviceSheetRows|tokenizeDeviceSheet")
        ours = ours_all["readDeviceSheetRows"]
        reference = python_json([os.path.join(root, "bench", "openpyxl_read.py"), sheet,
                                 "--repeat", str(settings.python_repeat)])
        # Peak memory of one read each, in a fresh process.
        ours_peak = json.loads(subprocess.run([executable, "--device-sheet-peak", sheet], check=True,
                                              capture_output=True, text=True).stdout)
        reference_peak = python_json([os.path.join(root, "bench", "openpyxl_read.py"), sheet, "--peak"])
        return {"ours": seconds_of(ours, "cpu_time"), "openpyxl": reference["read_s"]["cpu_min"],
                "tokenize": seconds_of(ours_all["tokenizeDeviceSheet"], "cpu_time"),
                "rows": int(ours["rows"]), "openpyxl_rows": reference["rows"],
                "peak_mb": ours_peak["peak_mb"], "openpyxl_peak_mb": reference_peak["peak_mb"]}
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def measure_store(settings, build):
    return {name: seconds_of(entry) for name, entry in
            google_benchmark(os.path.join(build, "bin", "secure_store_bench"), settings).items()}


# ---------------------------------------------------------------- 7. fleet view

def start_broker(folder):
    """Debian's mosquitto on a free loopback port, as the tests start it."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    config = os.path.join(folder, "mosquitto.conf")
    with open(config, "w") as file:
        file.write("listener %d 127.0.0.1\nallow_anonymous true\npersistence false\n" % port)
        if os.geteuid() == 0:
            file.write("user root\n")
    broker = subprocess.Popen([shutil.which("mosquitto") or "/usr/sbin/mosquitto", "-c", config],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return broker, port
        except OSError:
            time.sleep(0.05)
    end_session(broker)
    raise RuntimeError("mosquitto did not listen on port %d" % port)


def wait_for_line(process, text, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ready, _, _ = select.select([process.stdout], [], [], 1.0)
        if ready:
            line = process.stdout.readline()
            if line.strip() == text:
                return
            if not line and process.poll() is not None:
                break
    raise RuntimeError("%s did not say %r" % (process.args[0], text))


def measure_fleet(settings, build):
    results = {}
    for panels in settings.fleet_panels:
        folder = tempfile.mkdtemp(prefix="tamso-bench-fleet-")
        broker, port = start_broker(folder)
        publisher = None
        # Every panel changes once a minute on average: a busy site (a panel
        # reports at least every 5 minutes).
        rate = max(1, panels // 60)
        try:
            url = "mqtt://127.0.0.1:%d" % port
            publisher = subprocess.Popen(
                [os.path.join(build, "testbed", "tamso_fleet_panels"), "--broker", url, "--site", "bench",
                 "--host-prefix", "bench", "--bulk", str(panels), "--rate", str(rate)],
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True)
            wait_for_line(publisher, "ready", 300)
            output = os.path.join(folder, "fleet.json")
            subprocess.run([os.path.join(build, "bin", "fleet_view_bench"), url, "bench", str(panels),
                            str(settings.fleet_seconds), output], check=True, stdout=subprocess.DEVNULL)
            with open(output) as file:
                results[panels] = json.load(file)
            results[panels]["rate"] = rate
        finally:
            if publisher:
                end_session(publisher)
            end_session(broker)
            shutil.rmtree(folder, ignore_errors=True)
    return results


def measure_stall(build, release_url):
    profile = Profile(build, release_url)
    try:
        with open(profile.env["TAMSO_SIM_STATE"], "w") as file:
            json.dump({"services": {"postgres": "running", "mosquitto": "running", "tamso-core": "running"}}, file)
        output = os.path.join(profile.home, "stall.json")
        subprocess.run([os.path.join(build, "bin", "ui_stall_bench"), output, os.path.join(build, "testbed")],
                       env=profile.env, check=True, stdout=subprocess.DEVNULL)
        with open(output) as file:
            return json.load(file)
    finally:
        profile.remove()


# ---------------------------------------------------------------- the table

class Table:
    def __init__(self):
        self.rows = []
        self.missed = 0
        self.met = 0

    def section(self, title):
        self.rows.append(("", title, "", "", "", ""))

    def row(self, item, ours, floor, ratio=None, goal=None, met=None):
        verdict = "" if met is None else ("met" if met else "MISSED")
        if met is False:
            self.missed += 1
        elif met:
            self.met += 1
        self.rows.append(("", item, ours, floor,
                          "" if ratio is None else "%.2f x" % ratio,
                          "" if goal is None else "%s %s" % (goal, verdict)))

    def print(self):
        header = ("", "Measure", "TamsoDozi", "Floor / reference", "Ratio", "Goal")
        figures = [row for row in self.rows if row[2:] != ("", "", "", "")]
        widths = [max(len(str(row[i])) for row in figures + [header]) for i in range(6)]
        line = "-+-".join("-" * w for w in widths[1:])
        print(line)
        print(" | ".join(str(header[i]).ljust(widths[i]) for i in range(1, 6)))
        print(line)
        for row in self.rows:
            if row[2:] == ("", "", "", ""):
                print("[%s]" % row[1])
                continue
            print(" | ".join(str(row[i]).ljust(widths[i]) for i in range(1, 6)))
        print(line)


def ms(seconds):
    return "%.1f ms" % (seconds * 1e3)


def fill_table(table, figures):
    if "startup" in figures:
        startup = figures["startup"]
        program_s, program_mb = startup["program"]
        bare_s, bare_mb = startup["bare"]
        table.section("1. Start-up, empty profile, Xvfb (median) vs a bare 1200x700 Qt window")
        table.row("first painted frame", ms(program_s), ms(bare_s), program_s / bare_s, "<= 1.3 x",
                  program_s / bare_s <= 1.3)
        table.row("peak memory (VmHWM)", "%.1f MB" % program_mb, "%.1f MB" % bare_mb, program_mb / bare_mb,
                  "<= 1.5 x", program_mb / bare_mb <= 1.5)
    if "idle" in figures:
        idle = figures["idle"]
        bare = idle["bare"]
        table.section("2. Idle (%d s each), installed stack; floor: the bare window idle" % figures["idle_seconds"])
        for key, title in (("dashboard", "home dashboard" + ("" if idle["on_home"] else " (NOT reached)")),
                           ("hidden", "hidden to the tray" + ("" if idle["hidden_ok"] else " (NOT hidden)"))):
            sample = idle[key]
            table.row(title + ": CPU, % of one core", "%.3f %%" % sample["cpu_percent"],
                      "%.3f %%" % bare["cpu_percent"], None, "< 0.2 %", sample["cpu_percent"] < 0.2)
            table.row(title + ": + its status queries", "%.3f %%" % sample["children_cpu_percent"], "", None)
            table.row(title + ": wake-ups / s", "%.2f" % sample["wakeups_per_s"], "%.2f" % bare["wakeups_per_s"])
    if "runner" in figures:
        runner = figures["runner"]
        count = runner["count"]
        table.section("3. Command runner: %d status queries vs direct QProcess, same run" % count)
        ratio = runner["runner_s"] / runner["direct_s"]
        table.row("through the runner, per query", ms(runner["runner_s"] / count),
                  ms(runner["direct_s"] / count) + " (QProcess, awaited)", ratio, "<= 1.1 x", ratio <= 1.1)
        table.row("QProcess blocking, per query", "", ms(runner["blocking_s"] / count),
                  runner["runner_s"] / runner["blocking_s"])
        if runner["failures"]:
            table.row("failed queries", str(runner["failures"]), "0", None, "0", False)
    if "kepware" in figures:
        kepware = figures["kepware"]
        table.section("4. Kepware projects vs the Python reference (json, copy), CPU time")
        for devices in (1000, 10000):
            k = kepware[devices]
            for operation in ("generate", "sync"):
                speedup = k[operation + "_python"] / k[operation]
                table.row("%s, %d devices" % (operation, devices), ms(k[operation]), ms(k[operation + "_python"]),
                          speedup, ">= 10 x faster", speedup >= 10)
        k = kepware[10000]
        table.row("sync's floor: checking the file's form alone, 10,000", ms(k["scan"]), ms(k["sync_python"]),
                  k["sync_python"] / k["scan"], "share of sync: %.0f %%" % (100 * k["scan"] / k["sync"]))
        table.row("a file in another form first reads the tree, 10,000", ms(k["parse"]), ms(k["sync_python"]),
                  k["sync_python"] / k["parse"])
        for operation in ("generate", "sync"):
            growth = kepware[10000][operation] / kepware[1000][operation]
            table.row("%s: time 10,000 / 1,000 devices" % operation, "%.2f x" % growth, "10 x if linear",
                      growth / 10, "<= 1.2 x linear", growth / 10 <= 1.2)
    if "sheet" in figures:
        sheet = figures["sheet"]
        speedup = sheet["openpyxl"] / sheet["ours"]
        table.section("5. Spreadsheet: %d rows vs openpyxl (read-only), CPU time" % sheet["rows"])
        table.row("read the sheet", ms(sheet["ours"]), ms(sheet["openpyxl"]), speedup, ">= 10 x faster",
                  speedup >= 10)
        table.row("peak memory of one read", "%.1f MB" % sheet["peak_mb"], "%.1f MB" % sheet["openpyxl_peak_mb"],
                  sheet["peak_mb"] / sheet["openpyxl_peak_mb"])
        table.row("reader's floor: inflating and scanning the XML alone", ms(sheet["tokenize"]), ms(sheet["openpyxl"]),
                  sheet["openpyxl"] / sheet["tokenize"], "share of read: %.0f %%" % (100 * sheet["tokenize"] / sheet["ours"]))
    if "store" in figures:
        store = figures["store"]
        table.section("6. Secure store: every record and text (9 entries) vs the bare file work")
        for operation in ("save", "load"):
            floor = store[operation + "Floor"]
            for state in ("Warm", "Cold"):
                ours = store[operation + state]
                table.row("%s, %s" % (operation, state.lower()), ms(ours), ms(floor), ours / floor)
    if "fleet" in figures:
        for panels, fleet in sorted(figures["fleet"].items(), key=lambda item: int(item[0])):
            panels = int(panels)
            loading, changing = fleet["stalls_while_loading"], fleet["stalls_while_changing"]
            goals = panels <= 1000
            table.section("7. Fleet view: %d panels' retained states from a local broker, then %d changes/s"
                          % (panels, fleet["rate"]))
            table.row("time until every panel is shown", ms(fleet["all_shown_ms"] / 1e3), "", None,
                      "<= 1 s" if goals else None, fleet["all_shown_ms"] <= 1000 if goals else None)
            table.row("UI stall while they arrive: max / p99", "%.0f / %.0f ms" % (loading["max_ms"], loading["p99_ms"]),
                      "", None, "max <= 100 ms" if goals else None, loading["max_ms"] <= 100 if goals else None)
            table.row("UI stall while they change: max / p99",
                      "%.0f / %.0f ms" % (changing["max_ms"], changing["p99_ms"]), "", None,
                      "max <= 50 ms" if goals else None, changing["max_ms"] <= 50 if goals else None)
            table.row("updates shown / s (batches)", "%.1f" % fleet["updates_per_s"], "", None)
            table.row("memory per panel (resident)", "%.1f KB" % fleet["rss_per_panel_kb"],
                      "%.1f KB after changes" % fleet["rss_per_panel_kb_after"], None)

    if "stall" in figures:
        table.section("8. The window while the Kepware files work: how late a 10 ms timer comes")
        for key, title in (("sync", "port sync, 10,000 devices"), ("import", "import, 100,000 known rows"),
                           ("poll", "dashboard poll, 10 rounds of 3 queries"),
                           ("download", "tool package download and unpacking"),
                           ("download_large", "50 MB tool package download and unpacking"),
                           ("uninstall", "uninstall, removing a 20,000-file folder")):
            if key not in figures["stall"]:
                continue
            stall = figures["stall"][key]
            table.row("%s: longest stall / p99" % title, "%.0f / %.0f ms" % (stall["max_ms"], stall["p99_ms"]),
                      "%.2f s in all" % stall["seconds"], None, "max <= 50 ms", stall["max_ms"] <= 50)

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--release-url", required=True)
    parser.add_argument("--figures", help="also write the raw figures to this JSON file")
    parser.add_argument("--only", help="measure only these sections, for example 'fleet' or 'startup,idle'")
    arguments = parser.parse_args()
    settings = Settings(arguments.quick)
    root, build, url = arguments.root, arguments.build, arguments.release_url

    figures = {"idle_seconds": settings.idle_seconds}
    steps = [
        ("startup", lambda: measure_startup(settings, build, url)),
        ("idle", lambda: measure_idle(settings, build, url)),
        ("runner", lambda: measure_runner(settings, build, url)),
        ("kepware", lambda: measure_kepware(settings, root, build)),
        ("sheet", lambda: measure_spreadsheet(settings, root, build)),
        ("store", lambda: measure_store(settings, build)),
        ("fleet", lambda: measure_fleet(settings, build)),
        ("stall", lambda: measure_stall(build, url)),
    ]
    if arguments.only:
        wanted = arguments.only.split(",")
        steps = [(name, step) for name, step in steps if name in wanted]
    failed = []
    for name, step in steps:
        started = time.monotonic()
        print("measuring %s ..." % name, file=sys.stderr, flush=True)
        try:
            figures[name] = step()
        except Exception as error:  # one broken measure must not hide the others
            failed.append("%s: %s" % (name, error))
        print("  %.1f s" % (time.monotonic() - started), file=sys.stderr, flush=True)

    if arguments.figures:
        with open(arguments.figures, "w") as file:
            json.dump(figures, file, indent=1)
    table = Table()
    fill_table(table, figures)
    table.print()
    for failure in failed:
        print("NOT MEASURED %s" % failure)
    print("%d goal(s) missed%s" % (table.missed, ", quick run" if settings.quick else ""))
    print("goals: %d of %d met" % (table.met, table.met + table.missed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
