# Fills the template's leaf module (the last one of the file).
cat fill.txt >> "$1"
