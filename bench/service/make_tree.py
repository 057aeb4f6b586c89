#!/usr/bin/env python3
"""Creates the benchmark tree: about 1,000,000 entries (100,000 folders, 900,000 empty files)
with mixed names: English words, some "report" names (about 2.5 % of the files), some Chinese
names (about 2 %), and a rare word in exactly 5 files. Deterministic (fixed seed).

usage: make_tree.py ROOT
"""
import os
import random
import sys

WORDS = """alpha budget chart draft east final graph house index journal kernel ledger memo
network office photo query river sales table update vector winter yearly zone account backup
client data export forecast invoice meeting notes plan project review summary team travel
agenda archive asset audit brief camera config contract design email event form guide
history image layout letter list manual model music order paper policy price profile
receipt record schedule script setup sheet source statement study survey task template
test ticket video web work""".split()
CHINESE = "文件 报告 中国 项目 会议 照片 资料 合同 计划 总结 数据 笔记 预算 发票 音乐".split()
EXTS = "pdf txt doc docx xlsx md jpg png mp3 mp4 zip log csv json html py cpp h".split()
RARE = "zanzibarite"
FOLDERS = 100_000
FILES = 900_000


def main():
    root = sys.argv[1]
    rng = random.Random(20261215)
    os.makedirs(root, exist_ok=True)
    folders = []
    tops = 100
    for t in range(tops):
        path = os.path.join(root, f"{rng.choice(WORDS)}_{t:03d}")
        os.mkdir(path)
        folders.append(path)
    for s in range(FOLDERS - tops):
        # Two in three directly under a top folder, the rest under any earlier folder (depth).
        parent = folders[rng.randrange(tops)] if s % 3 else folders[rng.randrange(len(folders))]
        name = (rng.choice(CHINESE) if rng.random() < 0.02 else rng.choice(WORDS)) + f"-{s}"
        path = os.path.join(parent, name)
        os.mkdir(path)
        folders.append(path)
    rare_left = 5
    for f in range(FILES):
        folder = folders[rng.randrange(len(folders))]
        r = rng.random()
        if rare_left and f % 150_000 == 7:
            stem = f"{RARE}_{f}"
            rare_left -= 1
        elif r < 0.025:
            stem = f"{rng.choice(WORDS)}_report_{f}"
        elif r < 0.045:
            stem = f"{rng.choice(CHINESE)}{rng.choice(CHINESE)}_{f}"
        else:
            stem = f"{rng.choice(WORDS)}_{rng.choice(WORDS)}_{f}"
        if rng.random() < 0.1:
            stem = stem.capitalize()
        os.close(os.open(os.path.join(folder, f"{stem}.{rng.choice(EXTS)}"), os.O_CREAT | os.O_WRONLY, 0o644))


if __name__ == "__main__":
    main()
