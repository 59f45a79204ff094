#!/usr/bin/python3
"""The patient list a tab should show after the given archive replies.

Reads a JSON array of patient lists (each as the fake archive's catalog
lists them), merges them in that order as a source tab merges replies
(patients by ID, studies by UID, series by UID; what is new is copied; a
study's modality list grows by the modality of each series it holds) and
sorts the result (patients by name as unsigned bytes; the series of each
study by number, a longer number being the greater, then grouped by the
study's modality list). Prints the result as JSON.

With --check-order the lists are also merged in reverse order and the
script fails when that gives another result: the replies of two archives
may arrive either way round.

Written from the merge and sort rules only; Python standard library only.
"""

import copy
import json
import sys


def first(items, index, key):
    for item in items:
        if item["texts"][index] == key:
            return item
    return None


def join(target, source):
    for patient in source:
        found = first(target, 0, patient["texts"][0])
        if found is None:
            target.append(copy.deepcopy(patient))
            continue
        for study in patient["studies"]:
            same = first(found["studies"], 1, study["texts"][1])
            if same is None:
                found["studies"].append(copy.deepcopy(study))
                continue
            for series in study["series"]:
                if first(same["series"], 1, series["texts"][1]) is None:
                    same["series"].append(copy.deepcopy(series))
            for series in same["series"]:
                modality = series["texts"][4]
                if modality not in same["texts"][4]:
                    same["texts"][4] += ("," if same["texts"][4] else "") + modality


def number_key(text):
    # Longer is greater; equally long texts compare as signed bytes.
    return (len(text), [b - 256 if b > 127 else b for b in text.encode("latin-1")])


def tokens(modalities):
    out = []
    while modalities:
        comma = modalities.find(",")
        if comma >= 0:
            out.append(modalities[:comma])
            modalities = modalities[comma + 1:]
        else:
            out.append(modalities[:9])
            modalities = modalities[10:]
    return out


def sort(patients):
    patients.sort(key=lambda p: p["texts"][1].encode("latin-1"))
    for patient in patients:
        for study in patient["studies"]:
            by_number = sorted(study["series"], key=lambda s: number_key(s["texts"][0]))
            grouped, placed = [], set()
            for token in tokens(study["texts"][4]):
                for i, series in enumerate(by_number):
                    if i not in placed and series["texts"][4] == token:
                        placed.add(i)
                        grouped.append(series)
            if len(placed) != len(by_number):
                sys.exit("a series of study %s has a modality outside its list" % study["texts"][1])
            study["series"] = grouped


def merged(lists):
    result = []
    for patients in lists:
        join(result, patients)
    sort(result)
    return result


def main():
    lists = json.load(open(sys.argv[-1], encoding="utf-8"))
    result = merged(lists)
    if "--check-order" in sys.argv and merged(list(reversed(lists))) != result:
        sys.exit("the merged list depends on the order of the replies")
    print(json.dumps(result, sort_keys=True))


if __name__ == "__main__":
    main()
