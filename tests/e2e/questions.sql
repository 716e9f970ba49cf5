-- SPDX-License-Identifier: EUPL-1.2
-- One question per table, so every draw lands on it and the results files are known in advance.
-- Each wrong answer is much longer than the right one: the driver tells the two buttons apart by
-- how much text they show. Every question is 200 characters long, far wider than its box: each
-- box must show the question's beginning.
CREATE TABLE "grammatik" ("ID" INTEGER PRIMARY KEY, "Frage" TEXT, "falsche Antwort" TEXT,
  "richtige Antwort" TEXT, "Schwierigkeitsgrad" TEXT, "Bild" TEXT);
CREATE TABLE "rechtschreibung" ("ID" INTEGER PRIMARY KEY, "Frage" TEXT, "falsche Antwort" TEXT,
  "richtige Antwort" TEXT, "Schwierigkeitsgrad" TEXT, "Bild" TEXT);
CREATE TABLE "zeiten" ("ID" INTEGER PRIMARY KEY, "Frage" TEXT, "falsche Antwort" TEXT,
  "richtige Antwort" TEXT, "Schwierigkeitsgrad" TEXT, "Bild" TEXT);
INSERT INTO "rechtschreibung" VALUES (1, 'Wie heißt das Tier auf dem Bild? Lies die Frage bis zum Ende, bevor du antwortest, denn hier steht noch mehr. Lies die Frage bis zum Ende, bevor du antwortest, denn hier steht noch mehr. Lies die ENDE', 'Hunnnt mit Tee-Ha', 'Hund', 'leicht', 'hund');
INSERT INTO "grammatik" VALUES (1, 'Welcher Artikel passt? ___ Straße Lies die Frage bis zum Ende, bevor du antwortest, denn hier steht noch mehr. Lies die Frage bis zum Ende, bevor du antwortest, denn hier steht noch mehr. Lies di ENDE', 'das (sächlich, Einzahl)', 'die', 'leicht', NULL);
INSERT INTO "zeiten" VALUES (1, 'Gestern ___ ich nach Hause. Lies die Frage bis zum Ende, bevor du antwortest, denn hier steht noch mehr. Lies die Frage bis zum Ende, bevor du antwortest, denn hier steht noch mehr. Lies die Frag ENDE', 'gehte (schwach gebeugt)', 'ging', 'mittel', NULL);
