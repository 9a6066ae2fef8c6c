#!/usr/bin/env bash
# Generates the fixed benchmark corpus into the folder given (deterministic:
# the same files on every run). Needs only bash and awk.
set -euo pipefail
out="$1"
mkdir -p "$out/batch"
cd "$out"

# small: 40 lines of prose
awk 'BEGIN { for (i = 1; i <= 40; i++) printf "Line %02d: The quick brown fox jumps over the lazy dog, then naps in the sun.\n", i }' > small.txt

# medium: about 3,000 lines of C with tabs
awk 'BEGIN {
  for (i = 0; i < 3000; i++) {
    d = i % 5; s = ""; for (t = 0; t < d; t++) s = s "\t";
    if (i % 50 == 0) printf "static int function_%d(struct item *items, size_t count)\n{\n", i;
    else printf "%sif (items[%d].value > limit_%d) total += compute(items[%d].weight, %d);\n", s, i, i % 7, i, i;
  }
}' > medium.txt

# large: about 200,000 log lines, 12 MB
awk 'BEGIN {
  srand(7);
  for (i = 0; i < 200000; i++)
    printf "2026-12-13 %02d:%02d:%02d INFO worker-%d id=%08x items/%d status=200\n", int(i/3600)%24, int(i/60)%60, i%60, i%8, int(rand()*4294967295), i;
}' > large.txt

# wide: one line of 5,000 characters
awk 'BEGIN { for (i = 0; i < 500; i++) printf "wide-%04d ", i; printf "\n" }' > wide.txt

# unicode: the scripts the converter shapes and falls back for
cat > unicode.txt <<'TXT'
Latin: Grüße, façade, naïve — “quotes” and 42 €
Greek: Καλημέρα κόσμε   Cyrillic: Здравствуй, мир
CJK: 漢字かなカナ 한국어 全角ＡＢＣ
Arabic: مرحبا بالعالم    Hebrew: שלום עולם
Devanagari: नमस्ते दुनिया
Marks: é q̃ ǹ   Emoji: 😀 🚀 ✓ ☃
Box: ┌──┬──┐ │a │b │ └──┴──┘
TXT
for i in $(seq 1 30); do cat unicode.txt; done > unicode-long.txt && mv unicode-long.txt unicode.txt

# batch: 500 files of about 1 KB
for i in $(seq -w 1 500); do
  awk -v n="$i" 'BEGIN { for (l = 0; l < 16; l++) printf "file %s line %02d: some text of about sixty characters.\n", n, l }' > "batch/file$i.txt"
done
