#!/usr/bin/python3
"""Reads the first sheet of an .xlsx file with openpyxl in read-only mode, the
way a Python user would read a device sheet: every row as a tuple of values.

    openpyxl_read.py FILE [--repeat R]

prints one JSON object with the row count, the best and median seconds and
the best CPU seconds.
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--repeat", type=int, default=3)
    arguments = parser.parse_args()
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
