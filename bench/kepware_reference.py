#!/usr/bin/python3
"""Kepware project generation and port sync written plainly in Python 3 with
the json and copy modules: what the program's own functions are measured
against.

    kepware_reference.py --template FILE --devices N [--repeat R] [--copy json|deepcopy]

prints one JSON object with the best and median seconds of each operation
(and the best CPU seconds):
generate (template text -> project bytes) and sync (project bytes -> synced
project bytes, half of the ports moved), over R repetitions.
"""

import argparse
import copy
import json
import random
import statistics
import time

PROJECT = "project"
CHANNELS = "channels"
DEVICES = "devices"
TAGS = "tags"
NAME = "common.ALLTYPES_NAME"
DESCRIPTION = "common.ALLTYPES_DESCRIPTION"
DRIVER = "servermain.MULTIPLE_TYPES_DEVICE_DRIVER"
CHANNEL_UNIQUE_ID = "servermain.CHANNEL_UNIQUE_ID"
DEVICE_UNIQUE_ID = "servermain.DEVICE_UNIQUE_ID"
DEVICE_IP = "servermain.DEVICE_ETHERNET_COMMUNICATIONS_IP"
DEVICE_PORT = "servermain.DEVICE_ETHERNET_COMMUNICATIONS_PORT"
SET_TIME_PORT = 30003
ZONE_TAGS = [
    ("1_56_ZONE_01", "Zone 01", "D0254"),
    ("1_57_ZONE_02", "Zone 02", "D0255"),
]


class KepwareFormatError(Exception):
    pass


def parse_project_json(text):
    if text.startswith("\ufeff"):
        text = text[1:]
    tree = json.loads(text)
    if not isinstance(tree, dict) or not isinstance(tree.get(PROJECT), dict):
        raise KepwareFormatError("Not a Kepware project JSON file")
    return tree


def decode_project_bytes(data):
    return parse_project_json(data.decode("utf-8", errors="replace"))


def encode_project_json(tree):
    return json.dumps(tree, indent="\t", ensure_ascii=False)


def json_to_bytes(text):
    return b"\xef\xbb\xbf" + text.encode("utf-8")


def channels_of(tree):
    channels = tree[PROJECT].get(CHANNELS)
    if not isinstance(channels, list):
        raise KepwareFormatError("Kepware project has no channels")
    return channels


def text_of(obj, key):
    value = obj.get(key)
    if value is None:
        return ""
    return value if isinstance(value, str) else json.dumps(value)


def is_set_time_channel(channel):
    return text_of(channel, NAME) == "SETTIME" or "U-CON" in text_of(channel, DRIVER)


def is_mitsubishi_channel(channel):
    return "Mitsubishi" in text_of(channel, DRIVER) and not is_set_time_channel(channel)


def json_copy(obj):
    return json.loads(json.dumps(obj))


def next_unique_id(rng, used):
    while True:
        number = 0
        for _ in range(9):
            number = number * 10 + rng.randint(1, 9)
        if number not in used:
            used.add(number)
            return number


def ensure_zone_tags(device):
    if not isinstance(device.get(TAGS), list):
        device[TAGS] = []
    present = [text_of(tag, NAME) for tag in device[TAGS] if isinstance(tag, dict)]
    for name, description, address in ZONE_TAGS:
        if name not in present:
            device[TAGS].append({
                NAME: name,
                DESCRIPTION: description,
                "servermain.TAG_ADDRESS": address,
                "servermain.TAG_DATA_TYPE": 5,
                "servermain.TAG_READ_WRITE_ACCESS": 0,
                "servermain.TAG_SCAN_RATE_MILLISECONDS": 1000,
                "servermain.TAG_SCALING_TYPE": 0,
            })


def generate_project(template, devices, deep_copy=json_copy):
    """devices: (device id, port) pairs. Returns (text, channels, devices, set time)."""
    tree = parse_project_json(template)
    set_time = None
    template_channel = None
    for channel in channels_of(tree):
        if is_set_time_channel(channel):
            if set_time is None:
                set_time = channel
        elif is_mitsubishi_channel(channel) and template_channel is None:
            template_channel = channel
    if template_channel is None:
        raise KepwareFormatError("Template has no Mitsubishi channel")

    output = []
    if set_time is not None:
        if isinstance(set_time.get(DEVICES), list):
            for device in set_time[DEVICES]:
                device[DEVICE_PORT] = SET_TIME_PORT
        output.append(set_time)

    groups = {}
    for device_id, port in devices:
        dot = device_id.rfind(".")
        if dot <= 0 or dot == len(device_id) - 1:
            continue
        groups.setdefault(device_id[:dot], {})[device_id[dot + 1:]] = port

    template_devices = template_channel[DEVICES]
    if not isinstance(template_devices, list):
        raise TypeError("template channel devices is not a list")
    rng = random.Random()
    used = set()
    written = 0
    for channel_name in sorted(groups):
        channel = deep_copy(template_channel)
        channel[NAME] = channel_name
        channel[CHANNEL_UNIQUE_ID] = next_unique_id(rng, used)
        new_devices = []
        ports = groups[channel_name]
        for device_name in sorted(ports):
            found = next((d for d in template_devices if text_of(d, NAME) == device_name), None)
            if found is None:
                continue
            device = deep_copy(found)
            device[NAME] = device_name
            device[DEVICE_UNIQUE_ID] = next_unique_id(rng, used)
            device[DEVICE_IP] = "127.0.0.1"
            device[DEVICE_PORT] = int(ports[device_name])
            ensure_zone_tags(device)
            new_devices.append(device)
            written += 1
        channel[DEVICES] = new_devices
        output.append(channel)

    tree[PROJECT][CHANNELS] = output
    return encode_project_json(tree), len(groups), written, set_time is not None


def sync_project_ports(tree, devices):
    """Returns (text, updated, unchanged, unmatched)."""
    wanted = {}
    for device_id, port in devices:
        wanted[device_id] = port
    updated = unchanged = unmatched = 0
    for channel in channels_of(tree):
        if not is_mitsubishi_channel(channel) or not isinstance(channel.get(DEVICES), list):
            continue
        for device in channel[DEVICES]:
            if not isinstance(device, dict):
                continue
            key = text_of(channel, NAME) + "." + text_of(device, NAME)
            if key not in wanted:
                unmatched += 1
                continue
            try:
                current = int(text_of(device, DEVICE_PORT).strip())
            except ValueError:
                current = None
            if current == wanted[key]:
                unchanged += 1
            else:
                device[DEVICE_PORT] = wanted[key]
                updated += 1
    return encode_project_json(tree), updated, unchanged, unmatched


def plant_devices(count):
    """Channels of 20 devices: T000.01 ... T000.20, T001.01 ... (as the C++ benchmark)."""
    return [("T%03d.%02d" % (i // 20, i % 20 + 1), 20000 + i) for i in range(count)]


def timed(function, repeat):
    """Wall-clock and CPU seconds of each repetition."""
    times = []
    cpu_times = []
    result = None
    for _ in range(repeat):
        start, cpu_start = time.perf_counter(), time.process_time()
        result = function()
        times.append(time.perf_counter() - start)
        cpu_times.append(time.process_time() - cpu_start)
    return result, (times, cpu_times)


def summary(times):
    wall, cpu = times
    return {"min": min(wall), "median": statistics.median(wall), "cpu_min": min(cpu)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--template", required=True)
    parser.add_argument("--devices", type=int, required=True)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--copy", choices=["json", "deepcopy"], default="json",
                        help="independent copies by a JSON round trip or by copy.deepcopy")
    arguments = parser.parse_args()

    with open(arguments.template, encoding="utf-8") as file:
        template = file.read()
    devices = plant_devices(arguments.devices)
    deep_copy = json_copy if arguments.copy == "json" else copy.deepcopy

    def generate():
        text, channels, written, _ = generate_project(template, devices, deep_copy)
        return json_to_bytes(text), channels, written

    (project, channels, written), generate_times = timed(generate, arguments.repeat)
    moved = [(device_id, port + 1 if i % 2 == 0 else port) for i, (device_id, port) in enumerate(devices)]

    def sync():
        text, updated, _, _ = sync_project_ports(decode_project_bytes(project), moved)
        return json_to_bytes(text), updated

    (_, updated), sync_times = timed(sync, arguments.repeat)
    print(json.dumps({
        "devices": arguments.devices,
        "channels": channels,
        "written": written,
        "updated": updated,
        "file_bytes": len(project),
        "generate_s": summary(generate_times),
        "sync_s": summary(sync_times),
    }))


if __name__ == "__main__":
    main()
