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
import random
import re
import socket
import subprocess
import sys
import time
import traceback
import zipfile
from pathlib import Path

import openpyxl

sys.path.insert(0, str(Path(__file__).resolve().parent))

from atspi_driver import (Application, JourneyFailure, focus_window, keys, poll,  # noqa: E402
                          screenshot, text_of, window_id)
from secret_scan import find_secrets  # noqa: E402
from stack_harness import StackHarness  # noqa: E402

APP_NAME = "TamsoDozi"
WINDOW_TITLE = "tamso_dozi"


# UDP sockets that keep the ports handed out below from other tests.
_kept_ports = []


def free_port():
    """A TCP port nothing listens on, kept from every other test on this machine
    while the journey runs, as tests/support/LocalPorts.cpp does: a UDP socket
    of the same number keeps it, and it lies below the system's range of
    automatic ports, so no server started on port 0 is given it."""
    with open("/proc/sys/net/ipv4/ip_local_port_range") as ports:
        first_automatic = int(ports.read().split()[0])
    low, high = (10000, first_automatic - 1) if first_automatic - 1 > 10000 else (1024, 65535)
    for _attempt in range(200):
        port = random.randint(low, high)
        keeper = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            keeper.bind(("127.0.0.1", port))
        except OSError:
            keeper.close()
            continue
        if all(_can_listen(address, port) for address in ("127.0.0.1", "0.0.0.0")):
            _kept_ports.append(keeper)
            return port
        keeper.close()
    raise JourneyFailure("no free port found")


def _can_listen(address, port):
    with socket.socket() as probe:
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            probe.bind((address, port))
            probe.listen()
            return True
        except OSError:
            return False


def check(condition, what):
    if not condition:
        raise JourneyFailure(what)


class Journey:
    def __init__(self, harness):
        self.harness = harness
        self.app = None
        self.window = None
        self.shot = 0
        self.skip_restart = False
        # What must never be written out in the clear: the core service's
        # fallback password, the uninstall password and every token issued.
        self.secrets = ["Birch@1987$", harness.uninstall_password]

    # ---- helpers

    def open_program(self):
        self.harness.start_program()
        self.app = Application(APP_NAME, timeout=120)
        self.window = window_id(WINDOW_TITLE, timeout=60)
        focus_window(self.window)

    def snap(self, name):
        self.shot += 1
        screenshot(self.window, self.harness.output_dir / f"{self.shot:02d}-{name}.png")

    def snap_screen(self, name):
        """The whole screen: a desktop notice lies outside the window."""
        self.shot += 1
        screenshot("root", self.harness.output_dir / f"{self.shot:02d}-{name}.png")

    def step(self, title):
        print(f"--- {title}", flush=True)

    # ---- the journey

    def run(self):
        self.harness.start_release_server(core_port=free_port())
        self.harness.start_fleet_broker(free_port(), "journey-site")
        self.harness.start_tray()
        self.open_program()

        self.choose_installation_folder()
        self.set_service_ports()
        if not self.skip_restart:
            self.restart_in_the_middle()
        self.set_dns_and_port()
        self.start_services()
        self.search_and_save_the_operation_log()
        self.save_a_support_bundle()
        self.open_fleet_view()
        self.open_kepware_devices()
        self.add_and_edit_a_device()
        self.import_devices_from_a_spreadsheet()
        self.export_and_sync_a_project()
        self.delete_a_device()
        if not self.skip_restart:
            self.kill_during_an_import()
        self.core_service_stops_by_itself()
        self.check_no_secret_was_written()
        self.check_for_updates()
        self.hide_and_open_from_the_tray()
        self.exit_and_start_again()
        self.log_out()
        self.uninstall()
        self.check_no_secret_was_written()

    def choose_installation_folder(self):
        self.step("First start: the installation folder screen")
        self.app.wait_for_text("Chọn đường dẫn", timeout=60)
        self.snap("installation-folder")
        self.install_dir = self.harness.install_dir
        tool = self.install_dir / "tamso-bus-cli" / "tamso_cli.exe"
        # Typed with a trailing separator: it is stored without one.
        self.app.set_text("Đường dẫn cài đặt", f"{self.install_dir}/")
        self.app.press("push button", "Hoàn thành")

        self.step("Killed during the download, started again")
        try:
            self.app.wait_for_text("Downloading Packages...", timeout=30)
            self.snap("download-progress")
        except JourneyFailure:
            # The download takes about a second; a slow look may miss it. The
            # restart below must recover wherever the kill fell.
            print("    the download ended before it was seen; killing after it")
        tool_kept = False
        if not self.skip_restart:
            self.harness.kill_program()
            # On a busy machine the kill may fall after the tool was unpacked.
            tool_kept = tool.is_file()
            print("    the kill fell " + ("after the tool was unpacked" if tool_kept else "before the tool was unpacked"))
            self.wait_for_the_stale_lock()
            self.open_program()
        # The folder was stored before the download began: the boot routing
        # resumes the installation on the progress screen. A tool already in
        # place is kept; otherwise the package is downloaded again.
        self.app.wait_for_text("Service ports", timeout=180)
        output = self.harness.program_output()
        if tool_kept:
            check("Downloading Packages..." not in output,
                  "the tool unpacked before the kill was downloaded again after the restart")
        else:
            check("InstallingBusCli(message: Downloading Packages..., progress: 0)" in output
                  and "Extracting Packages..." in output,
                  "the download's progress was not published after the restart")
        packaged = (self.harness.build_dir / "testbed" / "tamso_cli.exe").read_bytes()
        check(tool.is_file() and tool.read_bytes() == packaged, f"the tool at {tool} is not the packaged one")
        self.snap("service-ports")

    def wait_for_the_stale_lock(self):
        # A killed instance leaves its lock file; it counts as stale once no
        # touch came for longer than the age the journey's settings give.
        lock = self.harness.documents() / "tamso_dozi.lock"
        stale_after = self.harness.STALE_LOCK_AGE_SECONDS + 1

        def stale():
            try:
                return time.time() - lock.stat().st_mtime > stale_after
            except FileNotFoundError:
                return True
        poll("the killed program's lock file to go stale", stale, timeout=60, interval=0.2)

    def set_service_ports(self):
        self.step("Service ports: a port another program holds names that program")
        held_port = free_port()
        holder = subprocess.Popen(
            [sys.executable, "-c",
             "import socket, sys, time\n"
             "s = socket.socket()\n"
             f"s.bind(('127.0.0.1', {held_port}))\n"
             "s.listen()\n"
             "print('listening', flush=True)\n"
             "time.sleep(600)\n"],
            stdout=subprocess.PIPE, text=True)
        try:
            check(holder.stdout.readline().strip() == "listening", "the port holder did not start")
            self.app.set_text("Database port (PostgreSQL)", str(held_port))
            self.app.wait_for_text("Port is in use", timeout=60)
            self.app.wait_for_text(f"(PID {holder.pid})", timeout=30)
            self.snap("port-held")
        finally:
            holder.kill()
            holder.wait(timeout=20)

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
        public_toml = self.harness.public_toml().read_text()
        check(self.postgres_port in public_toml and self.mosquitto_port in public_toml,
              "the chosen ports did not reach the tool's public.toml")
        self.snap("dns-and-port")

    def restart_in_the_middle(self):
        self.step("Killed after the ports were stored, started again")
        self.harness.kill_program()
        self.wait_for_the_stale_lock()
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

    def search_and_save_the_operation_log(self):
        self.step("Operation log: searched as one types, saved to a file")
        self.open_menu_entry("See logs")
        self.app.set_text("Search the log", "status")
        self.app.wait_for_match(re.compile(r"[1-9]\d* match(es)?$"), timeout=60)
        self.snap("operation-log")
        saved = self.harness.home / "operations.txt"
        self.app.press("push button", "Save log…")
        self.choose_file("Save log", saved, "Save")
        self.app.wait_for_text(f"Saved {saved}", timeout=30)
        check("status" in saved.read_text(encoding="utf-8"), "the saved log lacks the status lines")
        self.app.press("push button", "Hoàn thành")
        poll("the log panel to close", lambda: not self.app.nodes_with_text("Search the log"), timeout=20)
        keys("Escape")  # the side menu stayed open beneath the panel

    def save_a_support_bundle(self):
        self.step("Support bundle: what goes in, then the zip, without a secret")
        self.open_menu_entry("Support bundle…")
        dialog = self.app.find("dialog", "Support bundle", timeout=120)
        self.app.wait_for_text("records.json: the stored records", timeout=30)
        self.snap("support-bundle")
        bundle = self.harness.home / "support_bundle"
        self.app.press("push button", "Save…", within=dialog)
        self.choose_file("Save support bundle", bundle, "Save")
        bundle = bundle.with_suffix(".zip")
        self.app.wait_for_text(f"Support bundle saved: {bundle}", timeout=60)
        with zipfile.ZipFile(bundle) as archive:
            names = archive.namelist()
            for name in ("tamso_dozi.log", "operations.log", "records.json", "public.toml", "services.txt"):
                check(name in names, f"the support bundle lacks {name}: {names}")
            unpacked = self.harness.home / "support_bundle_unpacked"
            archive.extractall(unpacked)
        services = (unpacked / "services.txt").read_text(encoding="utf-8")
        check("tamso-core: running" in services, f"the bundle's services read {services!r}")
        self.bundle_files = sorted(path for path in unpacked.rglob("*") if path.is_file())

    # ---- the fleet

    def open_fleet_view(self):
        self.step("Fleet: this panel reports to the site's broker and lists itself")
        self.open_menu_entry("Fleet")
        self.app.wait_for_text("Reporting to mqtt://127.0.0.1:", timeout=60)
        self.app.find("table cell", socket.gethostname(), timeout=60)
        # The will of a killed earlier run is replaced: one panel, online.
        self.app.wait_for_text("1 panel · 1 online · 0 offline", timeout=60)
        self.snap("fleet")

    # ---- Kepware devices

    def open_menu_entry(self, entry):
        self.app.press("push button", "Menu")
        self.app.press("push button", entry)

    def choose_file(self, title, path, accept):
        """Answers the program's file dialog by typing the path, as an operator would."""
        dialog = self.app.find("dialog", title, timeout=30)
        self.app.set_text("File name:", str(path), within=dialog)
        self.app.press("push button", accept, within=dialog)
        poll(f"the dialog '{title}' to close", lambda: not self.app.nodes("dialog", title), timeout=20)
        # Without a window manager the keyboard does not go back by itself.
        focus_window(self.window)

    def device_card(self, device_id):
        return self.app.find("frame", device_id, timeout=30)

    def open_kepware_devices(self):
        self.step("Kepware devices: the core service signs in and lists none")
        self.open_menu_entry("Kepware")
        self.app.wait_for_text("Danh sách thiết bị", timeout=30)
        self.app.wait_for_text("No devices found", timeout=60)
        output = self.harness.program_output()
        check("✅ Auto-login with default credentials successful" in output,
              "the program did not sign in to the core service")
        self.snap("kepware-empty")

    def add_and_edit_a_device(self):
        self.step("Kepware devices: add a device, then change its port")
        self.app.press("push button", "Add device")
        dialog = self.app.find("dialog", "Add New Device")
        self.app.set_text("Device ID", "T000.07", within=dialog)
        self.app.set_text("Port", "40007", within=dialog)
        self.snap("add-device")
        self.app.press("push button", "Add Device", within=dialog)
        self.app.wait_for_text("Device T000.07 created successfully!", timeout=30)
        self.app.press("push button", "T000, 1 device", timeout=30)
        card = self.device_card("T000.07")
        self.snap("device-added")

        self.app.press("push button", "Edit port", within=card)
        dialog = self.app.find("dialog", "Edit device port")
        self.app.set_text("Port", "40070", within=dialog)
        self.app.press("push button", "Save", within=dialog)
        self.app.wait_for_text("Device T000.07 port updated to 40070", timeout=30)
        check(self.core_devices().get("T000.07") == 40070,
              f"the core service did not get the new port: {self.core_devices()}")
        self.snap("device-port-changed")

    def import_devices_from_a_spreadsheet(self):
        self.step("Kepware devices: template, filled in, imported")
        template = self.harness.home / "plant_devices"
        self.app.press("push button", "Download Template")
        self.choose_file("Save Kepware template", template, "Save")
        saved = template.with_suffix(".xlsx")
        poll(f"the template at {saved}", saved.is_file, timeout=30)
        self.app.wait_for_text(f"Template saved: {saved}", timeout=30)

        book = openpyxl.load_workbook(saved)
        sheet = book.active
        check([cell.value for cell in sheet[1]] == ["Device Name", "Port"],
              "the template's headings are not 'Device Name' and 'Port'")
        for row in (("T000.01", 41001), ("T000.02", 41002), ("T000.07", 40071), ("T000.21", 41021)):
            sheet.append(row)
        book.save(saved)

        self.app.press("push button", "Import from file")
        self.choose_file("Import devices from file", saved, "Open")
        preview = self.app.find("dialog", "Import preview", timeout=60)
        self.snap("import-preview")
        self.app.press("push button", "Import", within=preview)
        self.app.wait_for_text("Created 2. Updated 1 port(s). Ignored 1. Failed 0.", timeout=60)
        devices = self.core_devices()
        check(devices == {"T000.01": 41001, "T000.02": 41002, "T000.07": 40071},
              f"the core service does not hold the imported devices: {devices}")
        self.snap("devices-imported")

        self.step("Kepware devices: the import undone, then imported again")
        self.app.press("push button", "Undo last import")
        dialog = self.app.find("dialog", "Undo last import", timeout=30)
        self.app.press("push button", "Undo", within=dialog)
        self.app.wait_for_match(re.compile(r"Undo: deleted 2 device\(s\), restored 1 port\(s\)\. Failed 0\."),
                                timeout=60)
        devices = self.core_devices()
        check(devices == {"T000.07": 40070}, f"the undo did not restore the devices: {devices}")
        self.snap("import-undone")
        self.app.press("push button", "Import from file")
        self.choose_file("Import devices from file", saved, "Open")
        preview = self.app.find("dialog", "Import preview", timeout=60)
        self.app.press("push button", "Import", within=preview)
        self.app.wait_for_text("Created 2. Updated 1 port(s). Ignored 1. Failed 0.", timeout=60)
        check(self.core_devices() == {"T000.01": 41001, "T000.02": 41002, "T000.07": 40071},
              f"the core service does not hold the devices imported again: {self.core_devices()}")

    def export_and_sync_a_project(self):
        self.step("Kepware devices: export a project, then sync its ports")
        exported = self.harness.home / "plant_project"
        self.app.press("push button", "Export JSON config")
        self.choose_file("Save Kepware configuration", exported, "Save")
        exported = exported.with_suffix(".json")
        self.app.wait_for_text(f"Saved {exported}.", timeout=30)
        project = exported.read_text(encoding="utf-8")
        check(all(project.count(port) == 1 for port in ("41001", "41002", "40071")),
              "the exported project does not carry each device's port once")

        # The project file goes out of date: one port was changed elsewhere.
        stale = project.replace("41001", "49999")
        exported.write_text(stale, encoding="utf-8")
        self.app.press("push button", "Sync ports (JSON)")
        self.choose_file("Open Kepware configuration", exported, "Open")
        synced = exported.with_name("plant_project_ports_synced.json")
        self.app.wait_for_text(f"Saved {synced}. Updated 1, unchanged 2, unmatched 0.", timeout=30)
        check(synced.read_text(encoding="utf-8").count("41001") == 1,
              "the synced project does not carry the core service's port")
        check(exported.read_text(encoding="utf-8") == stale, "the sync changed the project it read")
        self.snap("project-synced")

    def delete_a_device(self):
        self.step("Kepware devices: delete a device")
        card = self.device_card("T000.02")
        self.app.press("push button", "Delete device", within=card)
        dialog = self.app.find("dialog", "Delete device")
        self.app.press("push button", "Delete", within=dialog)
        self.app.wait_for_text("Device T000.02 deleted successfully!", timeout=30)
        poll("the deleted device's card to go", lambda: not self.app.nodes("frame", "T000.02"), timeout=30)
        check("T000.02" not in self.core_devices(), "the core service still holds T000.02")
        self.snap("device-deleted")

    def kill_during_an_import(self):
        self.step("Killed during a long import, started again, imported again")
        sheet_path = self.harness.home / "many_devices.xlsx"
        book = openpyxl.Workbook()
        sheet = book.active
        sheet.append(["Device Name", "Port"])
        bulk = {f"K{group:03d}.{position:02d}": 42000 + group * 20 + position
                for group in range(1, 31) for position in range(1, 21)}
        for device_id, port in bulk.items():
            sheet.append([device_id, port])
        book.save(sheet_path)
        before = self.core_devices()

        self.app.press("push button", "Import from file")
        self.choose_file("Import devices from file", sheet_path, "Open")
        preview = self.app.find("dialog", "Import preview", timeout=60)
        self.app.press("push button", "Import", within=preview)
        try:
            self.app.wait_for_text(f"of {len(bulk)} rows", timeout=60)
            self.snap("import-progress")
        except JourneyFailure:
            print("    the import ended before it was seen; killing after it")
        self.harness.kill_program()
        # A request sent just before the kill may still be carried out after
        # this count: it is a lower bound.
        created_before_the_kill = len(self.core_devices()) - len(before)
        print(f"    at least {created_before_the_kill} of {len(bulk)} rows were imported before the kill")

        self.wait_for_the_stale_lock()
        self.open_program()
        self.app.wait_for_text("Core service: running", timeout=120)
        self.open_menu_entry("Kepware")
        self.app.wait_for_text("Danh sách thiết bị", timeout=30)
        # Rows the first run created are known now, with the same port: ignored.
        # The summary is read from the operation log: on the screen it is a
        # notice of a few seconds, which a slow look at 600 cards can miss.
        summary = re.compile(r"Created (\d+)\. Updated 0 port\(s\)\. Ignored (\d+)\. Failed 0\.")
        logged_before = len(summary.findall(self.operation_log()))
        self.app.press("push button", "Import from file", timeout=60)
        self.choose_file("Import devices from file", sheet_path, "Open")
        preview = self.app.find("dialog", "Import preview", timeout=60)
        self.app.press("push button", "Import", within=preview)
        found = poll("the second import's summary in the operation log",
                     lambda: next(iter(list(summary.finditer(self.operation_log()))[logged_before:]), None),
                     timeout=240)
        created, ignored = (int(number) for number in found.groups())
        check(created + ignored == len(bulk) and ignored >= created_before_the_kill,
              f"the second import created {created} and ignored {ignored} of {len(bulk)} rows, "
              f"of which at least {created_before_the_kill} were imported before the kill")
        devices = self.core_devices()
        check(devices == {**before, **bulk}, "the core service does not hold every device once after the re-import")
        self.app.find("push button", "K030, 20 devices", timeout=60)
        self.snap("import-after-kill")

    def core_service_stops_by_itself(self):
        self.step("The core service stops behind the panel's back: a desktop notice, then started again")
        self.open_menu_entry("Home")
        self.app.wait_for_text("Core service: running", timeout=60)
        self.harness.run_tool("--stop", "tamso-core")
        self.app.wait_for_text("Core service: stopped", timeout=120)
        self.app.wait_for_text('Core service is now "stopped". It was running and was not stopped from this panel.',
                               timeout=60)
        self.snap_screen("service-stopped-notice")
        # A click on the notice brings the dashboard up and closes the notice.
        notice = 'Core service is now "stopped".'
        self.app.click_text(notice)
        poll("the notice to close", lambda: not self.app.nodes_with_text(notice), timeout=30)
        self.app.wait_for_text("Core service: stopped", timeout=30)
        self.app.press("push button", "Start services")
        self.app.wait_for_text("Core service: running", timeout=180)
        self.open_menu_entry("Kepware")
        self.app.wait_for_text("Danh sách thiết bị", timeout=30)

    def operation_log(self):
        """The operation log as it stands: each outcome the screens announce is also written there."""
        return "".join(path.read_text(encoding="utf-8", errors="replace") for path in self.harness.written_files()
                       if path.name == "tamso_dozi_operations.log")

    def core_devices(self):
        return {device["deviceId"]: device["port"] for device in self.harness.core_service_state()["devices"]}

    # ---- updates and the notification area

    def check_for_updates(self):
        self.step("Check Update")
        self.open_menu_entry("Check Update")
        # The installed tool is older than the release: it is upgraded from the
        # release server's package and the core service is updated with it.
        dialog = self.app.find("dialog", "Tamso Core", timeout=120)
        self.app.wait_for_text("Core service has been updated to the latest version.")
        self.snap("core-updated")
        self.app.press("push button", "OK", within=dialog)
        self.app.wait_for_text("Updates completed.", timeout=60)

    def tray_menu(self, *keys_to_item):
        """Right-clicks the program's icon in the notification area and picks an item by keys."""
        x, y = poll("the program's icon in the notification area", self.tray_icon_position, timeout=30)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "3"], check=True)
        # Qt's popup menu grabs the keyboard once it shows.
        time.sleep(1.0)
        keys(*keys_to_item)

    def exit_from_the_tray(self):
        self.tray_menu("Down", "Down", "Return")  # "Exit"
        code = self.harness.wait_for_exit(timeout=30)
        check(code == 0, f"the program ended with code {code} after 'Exit'")

    @staticmethod
    def tray_icon_position():
        """The centre of the icon window that trayer's panel holds for the program."""
        tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
        inside_panel = False
        for line in tree.splitlines():
            if '"panel": ("panel" "trayer")' in line:
                inside_panel = True
            elif inside_panel and '"TamsoDozi"' in line:
                geometry = line.split()[-2:]  # "22x30+0+0" "+1257+769"
                width, height = (int(v) for v in geometry[0].split("+")[0].split("x"))
                _, x, y = geometry[1].split("+")
                return int(x) + width // 2, int(y) + height // 2
        return None

    def window_shown(self):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{WINDOW_TITLE}$"],
                                capture_output=True, text=True)
        return bool(result.stdout.split())

    def hide_and_open_from_the_tray(self):
        self.step("Hidden to the notification area, opened again from its menu")
        self.app.press("push button", "Hide to tray")
        poll("the window to hide", lambda: not self.window_shown(), timeout=20)
        self.tray_menu("Down", "Return")  # "Open App"
        poll("the window to show again", self.window_shown, timeout=20)
        focus_window(self.window)
        self.app.wait_for_text("Danh sách thiết bị", timeout=30)
        self.snap("opened-from-tray")

    def exit_and_start_again(self):
        self.step("Exit from the notification area; the next start finds everything stored")
        self.exit_from_the_tray()
        self.open_program()
        # The core service still runs, so the boot routing lands on the dashboard.
        self.app.wait_for_text("Core service: running", timeout=120)
        self.app.press("push button", "Configure DNS")
        dns = self.app.find("text", "DNS", timeout=30)
        # The address the core service holds, scheme, port and path as typed.
        poll("the stored DNS in its field", lambda: text_of(dns) == "https://plant.example.test:8443/app", timeout=30)
        port = self.app.find("text", "Port dữ liệu từ bên ngoài")
        check(text_of(port) == "18830", f"the stored external port reads {text_of(port)!r}")
        self.snap("stored-after-restart")

    def log_out(self):
        self.step("Logout: the stack stops and the program starts over")
        self.open_menu_entry("Logout")
        self.app.wait_for_text("Chọn đường dẫn", timeout=60)
        services = self.harness.simulator_state().get("services", {})
        check(all(services.get(name) != "running" for name in ("postgres", "mosquitto", "tamso-core")),
              f"services still run after the logout: {services}")
        self.snap("logged-out")

    def uninstall(self):
        self.step("Uninstall, after choosing the installation again")
        self.app.set_text("Đường dẫn cài đặt", str(self.install_dir))
        self.app.press("push button", "Hoàn thành")
        self.app.wait_for_text("Service ports", timeout=120)

        self.open_menu_entry("Uninstall service")
        dialog = self.app.find("dialog", "Cảnh báo", timeout=30)
        self.app.set_text("Nhập mật khẩu để xác nhận", "not the password", within=dialog,
                          role="password text")
        self.app.press("push button", "Gỡ cài đặt", within=dialog)
        self.app.wait_for_text("Mật khẩu không đúng!", timeout=20)
        self.snap("uninstall-refused")
        self.app.set_text("Nhập mật khẩu để xác nhận", f"  {self.harness.uninstall_password}  ",
                          within=dialog, role="password text")
        self.app.press("push button", "Gỡ cài đặt", within=dialog)
        self.app.wait_for_text("Chọn đường dẫn", timeout=120)
        poll("the installation folder to be removed", lambda: not self.install_dir.exists(), timeout=30)
        self.snap("uninstalled")

        self.step("Exit and start again: nothing installed is remembered")
        self.exit_from_the_tray()
        self.open_program()
        self.app.wait_for_text("Chọn đường dẫn", timeout=120)
        self.snap("fresh-after-uninstall")

    # ---- secrets

    def check_no_secret_was_written(self):
        """Scans what the program wrote so far; the core service's tokens are
        in the store (encrypted) from the first sign-in until the logout."""
        self.step("No secret in the console, the log file or the store")
        issued = self.harness.core_service_state().get("issuedTokens", []) if self.core_running() else []
        self.secrets.extend(token for token in issued if token not in self.secrets)
        files = self.harness.written_files()
        names = {path.name for path in files}
        check("tamso_dozi.log" in names and any("secure_store" in path.parts for path in files),
              f"the log file or the store is missing: {sorted(names)}")
        files.extend(getattr(self, "bundle_files", []))
        found = find_secrets(files, self.secrets)
        check(not found, "secrets were written out: " + "; ".join(found))

    def core_running(self):
        return self.harness.simulator_state().get("services", {}).get("tamso-core") == "running"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--keep-home", action="store_true")
    parser.add_argument("--skip-restart", action="store_true",
                        help="leave out the kills and restarts (saves 80 s when working on later steps)")
    options = parser.parse_args()

    harness = StackHarness(options.build_dir, options.output)
    journey = Journey(harness)
    journey.skip_restart = options.skip_restart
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
