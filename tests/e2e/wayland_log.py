#!/usr/bin/env python3
# SPDX-License-Identifier: EUPL-1.2
"""Reads a client's WAYLAND_DEBUG=client log: the program's toplevels and where the pointer is.

  wayland_log.py toplevels <log>   one line per toplevel: id surface title app_id min max parent
                                   maximised minimised (counts of requests), oldest first
  wayland_log.py enter <log> <n>   "surface x y" of the n-th and later pointer entry, if any
"""
import re
import sys

REQ = re.compile(r"^\[\s*[\d.]+\]\s+(->)?\s*([a-z_0-9]+)@(\d+)\.([a-z_]+)\((.*)\)\s*$")


def calls(path):
    with open(path, errors="replace") as f:
        for line in f:
            m = REQ.match(line)
            if m:
                yield bool(m.group(1)), m.group(2), int(m.group(3)), m.group(4), m.group(5)


def toplevels(path):
    surface_of_xdg = {}
    tops = {}
    order = []
    for sent, iface, obj, method, args in calls(path):
        if not sent:
            continue
        if iface == "xdg_wm_base" and method == "get_xdg_surface":
            ids = re.findall(r"@(\d+)", args)
            surface_of_xdg[int(ids[0])] = int(ids[1])
        elif iface == "xdg_surface" and method == "get_toplevel":
            top = int(re.findall(r"@(\d+)", args)[0])
            tops[top] = {"surface": surface_of_xdg.get(obj, 0), "title": "", "app_id": "", "min": "",
                         "max": "", "parent": "none", "max_req": 0, "min_req": 0}
            order.append(top)
        elif iface == "xdg_toplevel" and obj in tops:
            t = tops[obj]
            if method == "set_title":
                t["title"] = args.strip('"')
            elif method == "set_app_id":
                t["app_id"] = args.strip('"')
            elif method == "set_min_size":
                t["min"] = args.replace(" ", "")
            elif method == "set_max_size":
                t["max"] = args.replace(" ", "")
            elif method == "set_parent":
                t["parent"] = args.replace(" ", "") or "none"
            elif method == "set_maximized":
                t["max_req"] += 1
            elif method == "set_minimized":
                t["min_req"] += 1
            elif method == "destroy":
                tops.pop(obj)
                order.remove(obj)
    for top in order:
        t = tops[top]
        print(top, t["surface"], t["title"].replace(" ", "_") or "-", t["app_id"] or "-", t["min"] or "-",
              t["max"] or "-", t["parent"], t["max_req"], t["min_req"])


def enter(path, n):
    seen = 0
    for sent, iface, obj, method, args in calls(path):
        if not sent and iface == "wl_pointer" and method == "enter":
            seen += 1
            if seen >= n:
                parts = [p.strip() for p in args.split(",")]
                print(re.findall(r"@(\d+)", parts[1])[0], int(float(parts[2])), int(float(parts[3])))


if __name__ == "__main__":
    if sys.argv[1] == "toplevels":
        toplevels(sys.argv[2])
    elif sys.argv[1] == "enter":
        enter(sys.argv[2], int(sys.argv[3]))
