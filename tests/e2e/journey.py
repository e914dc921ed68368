"""An operator's whole journey through TamsoDozi, end to end.

Starts the real program (the host with its module) under a virtual display
against the bundled simulators and the local release server, and drives it
through the accessibility bus as a screen reader would: every control is found
by its role and accessible name. Each step checks what an operator would see
and what reached the simulated stack, and leaves a screenshot.

    xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- \
        /usr/bin/python3 tests/e2e/journey.py --build-dir build --output out/
"""

import argparse
import socket
import sys
import time
import traceback
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from atspi_driver import Application, JourneyFailure, focus_window, poll, screenshot, window_id  # noqa: E402
from stack_harness import StackHarness  # noqa: E402

APP_NAME = "TamsoDozi"
WINDOW_TITLE = "tamso_dozi"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def check(condition, what):
    if not condition:
        raise JourneyFailure(what)


class Journey:
    def __init__(self, harness):
        self.harness = harness
        self.app = None
        self.window = None
        self.shot = 0

    # ---- helpers

    def open_program(self):
        self.harness.start_program()
        self.app = Application(APP_NAME, timeout=120)
        self.window = window_id(WINDOW_TITLE, timeout=60)
        focus_window(self.window)

    def snap(self, name):
        self.shot += 1
        screenshot(self.window, self.harness.output_dir / f"{self.shot:02d}-{name}.png")

    def step(self, title):
        print(f"--- {title}", flush=True)

    # ---- the journey

    def run(self):
        self.harness.start_release_server()
        self.harness.start_tray()
        self.open_program()

        self.choose_installation_folder()
        self.set_service_ports()
        self.restart_in_the_middle()
        self.set_dns_and_port()
        self.start_services()

    def choose_installation_folder(self):
        self.step("First start: the installation folder screen")
        self.app.wait_for_text("Chọn đường dẫn", timeout=60)
        self.snap("installation-folder")
        self.install_dir = self.harness.home / "TamsoStack"
        # Typed with a trailing separator: it is stored without one.
        self.app.set_text("Đường dẫn cài đặt", f"{self.install_dir}/")
        self.app.press("push button", "Hoàn thành")

        self.step("Download with progress from the local release server")
        try:
            self.app.wait_for_text("Downloading Packages...", timeout=15)
            self.snap("download-progress")
        except JourneyFailure:
            pass  # a fast machine may finish before a look; the published states below tell
        self.app.wait_for_text("Service ports", timeout=180)
        output = self.harness.program_output()
        check("InstallingBusCli(message: Downloading Packages..., progress: 0)" in output
              and "Extracting Packages..." in output,
              "the download's progress was not published")
        tool = self.install_dir / "tamso-bus-cli" / "tamso_cli.exe"
        check(tool.is_file(), f"the tool was not unpacked to {tool}")
        self.snap("service-ports")

    def set_service_ports(self):
        self.step("Service ports")
        self.postgres_port = str(free_port())
        self.mosquitto_port = str(free_port())
        self.app.set_text("Database port (PostgreSQL)", self.postgres_port)
        self.app.set_text("Data connection port (Data)", self.mosquitto_port)
        # The checks run 400 ms after the last key; an answer under way holds the button back.
        time.sleep(1.5)
        poll("both port checks to end",
             lambda: self.app.texts().count("Checking...") == 0, timeout=60)

        def submitted():
            self.app.press("push button", "Hoàn thành")
            try:
                return self.app.wait_for_text("Cấu hình DNS và Ports", timeout=10)
            except JourneyFailure:
                return None
        poll("the DNS and port screen after 'Hoàn thành'", submitted, timeout=90, interval=0.5)
        public_toml = (self.install_dir / "tamso-bus-cli" / "conf" / "public.toml").read_text()
        check(self.postgres_port in public_toml and self.mosquitto_port in public_toml,
              "the chosen ports did not reach the tool's public.toml")
        self.snap("dns-and-port")

    def restart_in_the_middle(self):
        self.step("Killed after the ports were stored, started again")
        self.harness.kill_program()
        # A killed instance leaves its lock file; it counts as stale after 30 s.
        time.sleep(32)
        self.open_program()
        # The boot routing resumes the wizard at the DNS step; the stored ports are kept.
        self.app.wait_for_text("Cấu hình DNS và Ports", timeout=120)
        self.snap("after-restart")

    def set_dns_and_port(self):
        self.step("DNS and port")
        self.app.set_text("DNS", "  https://plant.example.test:8443/app  ")
        self.app.set_text("Port dữ liệu từ bên ngoài", "18830")
        self.app.press("push button", "Tiếp tục")
        self.app.wait_for_text("Start services", timeout=60)
        self.snap("home")

    def start_services(self):
        self.step("Home dashboard: start the services")
        self.app.press("push button", "Start services")
        for row in ("Database: running", "Data service: running", "Core service: running"):
            self.app.wait_for_text(row, timeout=180)
        services = self.harness.simulator_state().get("services", {})
        check(all(services.get(name) == "running" for name in ("postgres", "mosquitto", "tamso-core")),
              f"the simulated services are not all running: {services}")
        self.snap("services-running")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--keep-home", action="store_true")
    options = parser.parse_args()

    harness = StackHarness(options.build_dir, options.output)
    journey = Journey(harness)
    started = time.monotonic()
    try:
        journey.run()
        print(f"Journey passed in {time.monotonic() - started:.0f} s; pictures in {harness.output_dir}")
        return 0
    except Exception:
        traceback.print_exc()
        if journey.app is not None and journey.window is not None:
            try:
                journey.snap("failure")
                print(journey.app.dump())
            except Exception:
                pass
        print("---- program output (tail)")
        print(harness.program_output()[-6000:])
        return 1
    finally:
        harness.close(keep_home=options.keep_home)


if __name__ == "__main__":
    sys.exit(main())
