#!/usr/bin/env python3
"""Checks an OCP Test and Validation output stream against the version 2.0 schema.

Usage: validate_stream.py STREAM [--partial]

Every line must be one artifact the schema accepts, numbered from 0 without gaps and
with the schema version first. Unless --partial (a stream cut off by a kill), the last
line must be the run's end. Prints what is wrong and exits 1, or exits 0.
"""
import json
import pathlib
import sys

from jsonschema import Draft202012Validator, FormatChecker
from referencing import Registry, Resource

SCHEMA = pathlib.Path(__file__).with_name("schema")


def validator():
    resources = []
    for path in sorted(SCHEMA.glob("*.json")):
        document = json.loads(path.read_text())
        resources.append((document["$id"], Resource.from_contents(document)))
    registry = Registry().with_resources(resources)
    root = json.loads((SCHEMA / "root.json").read_text())
    return Draft202012Validator(root, registry=registry, format_checker=FormatChecker())


def main():
    stream = pathlib.Path(sys.argv[1]).read_bytes().decode("utf-8")
    partial = "--partial" in sys.argv[2:]
    check = validator()
    faults = []
    lines = stream.split("\n")
    if lines[-1] != "":
        faults.append("the stream does not end with a whole line")
    lines = lines[:-1]
    for number, line in enumerate(lines):
        try:
            artifact = json.loads(line)
        except ValueError as error:
            faults.append(f"line {number + 1}: not JSON: {error}")
            continue
        for error in check.iter_errors(artifact):
            faults.append(f"line {number + 1}: {error.message}")
        if artifact.get("sequenceNumber") != number:
            faults.append(f"line {number + 1}: sequenceNumber {artifact.get('sequenceNumber')}")
    if not lines or "schemaVersion" not in json.loads(lines[0] or "{}"):
        faults.append("the schema version is not first")
    if not partial and (not lines or "testRunEnd" not in lines[-1]):
        faults.append("the run's end is not last")
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
