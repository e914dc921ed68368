"""The world the end-to-end journey runs in: a fresh home folder, the bundled
simulators, the local release server, a site MQTT broker, a notification area,
and the program itself, started and killed like an operator's session."""

import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import tomllib
import urllib.request
from pathlib import Path


class StackHarness:
    def __init__(self, build_dir, output_dir):
        self.build_dir = Path(build_dir).resolve()
        self.output_dir = Path(output_dir).resolve()
        self.output_dir.mkdir(parents=True, exist_ok=True)
        self.home = Path(tempfile.mkdtemp(prefix="tamso-journey-"))
        # Where the operator installs the stack.
        self.install_dir = self.home / "TamsoStack"
        self.state_dir = self.home / ".local/share/TamsoDozi/simulator"
        self.state_dir.mkdir(parents=True)
        self.program = None
        self.program_log = None
        self.run_count = 0
        self._release_server = None
        self._fleet_broker = None
        self._trayer = None
        # A setting of the journey's own, so the built-in one is not the one typed.
        self.uninstall_password = "journey-erase-7Q"
        self.env = self._environment()

    def _environment(self):
        env = dict(os.environ)
        env.update({
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_DATA_HOME": str(self.home / ".local/share"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "PATH": f"{self.build_dir / 'testbed'}:{env.get('PATH', '')}",
            "TAMSO_SIM_STATE": str(self.state_dir / "simulator_state.json"),
            "TAMSO_SIM_CORE_SERVICE": "1",
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            # Sanitizer builds: a leak report at the kill is not the journey's business.
            "ASAN_OPTIONS": "detect_leaks=0",
        })
        return env

    # ---- the release server and the settings that point at it

    # A killed program's lock file counts as left behind after this many
    # seconds without a touch (the program's own default is 30).
    STALE_LOCK_AGE_SECONDS = 3

    def start_release_server(self, core_port):
        """The local release server; the tool packages it serves put the core
        service on core_port, so this stack runs beside another on the machine."""
        port_file = self.home / "release-port"
        with open(port_file, "w") as out:
            self._release_server = subprocess.Popen(
                [str(self.build_dir / "testbed/tamso_release_server"), "--port", "0", "--mode", "slow",
                 "--core-port", str(core_port)],
                stdout=out, stderr=subprocess.DEVNULL, env=self.env)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and not port_file.read_text().strip():
            time.sleep(0.1)
        port = port_file.read_text().split()[0]
        settings = self.home / "settings.ini"
        settings.write_text(f"releaseRepositoryBaseUrl=http://127.0.0.1:{port}\n"
                            f"uninstallConfirmPassword={self.uninstall_password}\n"
                            f"staleLockAgeSeconds={self.STALE_LOCK_AGE_SECONDS}\n")
        self.env["TAMSO_SETTINGS_INI"] = str(settings)
        return port

    # ---- the site's MQTT broker, to which the program reports its stack

    def start_fleet_broker(self, port, site):
        """Debian's mosquitto on a loopback port, and the settings that turn reporting on."""
        config = self.home / "fleet-broker.conf"
        # Run as root, mosquitto would switch to a user of its own.
        config.write_text(f"listener {port} 127.0.0.1\nallow_anonymous true\npersistence false\n"
                          + ("user root\n" if os.geteuid() == 0 else ""))
        mosquitto = shutil.which("mosquitto") or "/usr/sbin/mosquitto"
        with open(self.output_dir / "fleet-broker.log", "w") as log:
            self._fleet_broker = subprocess.Popen([mosquitto, "-c", str(config)], stdout=log,
                                                  stderr=subprocess.STDOUT, env=self.env)
        deadline = time.monotonic() + 20
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline or self._fleet_broker.poll() is not None:
                    raise RuntimeError(f"mosquitto did not listen on port {port}")
                time.sleep(0.1)
        with open(self.env["TAMSO_SETTINGS_INI"], "a") as settings:
            settings.write(f"fleetReportingEnabled=true\nfleetBrokerAddress=mqtt://127.0.0.1:{port}\n"
                           f"fleetSiteName={site}\n")

    # ---- the notification area

    def start_tray(self):
        self._trayer = subprocess.Popen(
            ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
             "--width", "120", "--height", "32", "--expand", "false"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env)
        time.sleep(1.0)

    # ---- the program

    def _install_program(self):
        """A copy of the program of its own: the installation folder pointer lives beside it."""
        program_dir = self.home / "program"
        if not program_dir.exists():
            program_dir.mkdir()
            shutil.copy2(self.build_dir / "bin/tamso_dozi", program_dir / "tamso_dozi")
            shutil.copytree(self.build_dir / "bin/data", program_dir / "data")
        return program_dir / "tamso_dozi"

    def start_program(self):
        executable = self._install_program()
        self.run_count += 1
        self.program_log = self.output_dir / f"program-run{self.run_count}.log"
        log = open(self.program_log, "w")
        self.program = subprocess.Popen(
            [str(executable)], stdout=log, stderr=subprocess.STDOUT,
            env=self.env, start_new_session=True)
        return self.program

    def kill_program(self):
        """SIGKILL, as a crash or a power cut would end it; the simulators it started go too."""
        if self.program is None:
            return
        try:
            os.killpg(self.program.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.program.wait(timeout=20)
        self.program = None

    def wait_for_exit(self, timeout):
        """The program's exit code once it has ended by itself."""
        code = self.program.wait(timeout=timeout)
        self.program = None
        return code

    def program_output(self):
        return self.program_log.read_text(errors="replace") if self.program_log else ""

    # ---- what the journey inspects

    def simulator_state(self):
        path = self.state_dir / "simulator_state.json"
        return json.loads(path.read_text()) if path.exists() else {}

    def simulator_calls(self):
        path = self.state_dir / "calls.jsonl"
        if not path.exists():
            return []
        return [json.loads(line) for line in path.read_text().splitlines() if line.strip()]

    def run_tool(self, *args):
        """Runs the installed tool as someone else at the machine would, behind the program's back."""
        tool = self.install_dir / "tamso-bus-cli" / "tamso_cli.exe"
        subprocess.run([str(tool), *args], env=self.env, check=True, capture_output=True, timeout=120)

    def core_service_state(self):
        """What the simulated core service holds, from its control interface."""
        port = self.core_service_port()
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/control/state", timeout=10) as answer:
            return json.loads(answer.read())

    def public_toml(self):
        return self.install_dir / "tamso-bus-cli" / "conf" / "public.toml"

    def core_service_port(self):
        toml = self.public_toml().read_text()
        return int(tomllib.loads(toml)["tamso_core"]["port"])

    def written_files(self):
        """Everything the program wrote: its console, its log file and its stores."""
        files = sorted(self.output_dir.glob("program-run*.log"))
        for folder in (self.home / "Documents", self.home / ".local/share/TamsoDozi", self.home / ".config"):
            files.extend(path for path in folder.rglob("*") if path.is_file() and "simulator" not in path.parts)
        return files

    def documents(self):
        return self.home / "Documents"

    def close(self, keep_home=False):
        self.kill_program()
        for process in (self._trayer, self._release_server, self._fleet_broker):
            if process is not None and process.poll() is None:
                process.kill()
                process.wait(timeout=10)
        # The core service simulator runs on like a real service: end it by its pid.
        pid = self.simulator_state().get("coreServicePid")
        if pid:
            try:
                os.kill(int(pid), signal.SIGKILL)
            except (ProcessLookupError, ValueError):
                pass
        if not keep_home:
            shutil.rmtree(self.home, ignore_errors=True)
