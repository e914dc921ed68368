#!/usr/bin/python3
"""Reads the first sheet of an .xlsx file with openpyxl in read-only mode, the
way a Python user would read a device sheet: every row as a tuple of values.

    openpyxl_read.py FILE [--repeat R]
    openpyxl_read.py FILE --peak

prints one JSON object with the row count, the best and median seconds and
the best CPU seconds; with --peak, the row count and the memory one read
takes at its peak (the highest resident size while reading, above the size
before it).
"""

import argparse
import json
import statistics
import time

import openpyxl


def read_rows(path):
    workbook = openpyxl.load_workbook(path, read_only=True, data_only=True)
    try:
        sheet = workbook.worksheets[0]
        return [row for row in sheet.iter_rows(values_only=True)]
    finally:
        workbook.close()


def status_kb(key):
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise KeyError(key)


def peak(path):
    with open("/proc/self/clear_refs", "w") as clear_refs:
        clear_refs.write("5")  # resets the peak to the present size
    before = status_kb("VmRSS")
    rows = read_rows(path)
    print(json.dumps({"rows": len(rows), "peak_mb": (status_kb("VmHWM") - before) / 1024}))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--peak", action="store_true")
    arguments = parser.parse_args()
    if arguments.peak:
        peak(arguments.file)
        return
    times = []
    cpu_times = []
    rows = []
    for _ in range(arguments.repeat):
        start, cpu_start = time.perf_counter(), time.process_time()
        rows = read_rows(arguments.file)
        times.append(time.perf_counter() - start)
        cpu_times.append(time.process_time() - cpu_start)
    print(json.dumps({"rows": len(rows), "read_s": {"min": min(times), "median": statistics.median(times),
                                                    "cpu_min": min(cpu_times)}}))


if __name__ == "__main__":
    main()
