#!/usr/bin/env python3
"""Writes the settings files the Tolvane scenarios start from: settings/<case>/ZBin/etc/Tolvane.bcfg.

The block is laid out here independently of the deliverable, so a scenario that loads one of these files also
checks that the deliverable reads its values where the file format puts them. Run it after changing a case.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from settings_records import choice, level_begins, level_ends, number, write_settings  # noqa: E402


def block(change_prof=0, silent_profile=4, x75=0, tmr=16, loop=1, light_on=1, lighting=1, vibra_on=1):
    yes_no = ("Да", "Нет")
    data = level_ends() + level_begins("Профили")
    data += choice("Вкючить смену профиля", 0, change_prof, yes_no)
    data += choice("Сменить текущий профиль на", 1, silent_profile, [str(n) for n in range(1, 9)])
    data += level_ends() + level_ends() + level_begins("Аудио")
    data += choice("Телефон", 0, x75, ("x65, x70", "C75, C72, ME75"))
    data += number("Таймер (1-100)", 0, 100, tmr)
    data += choice("Повтор", 0, loop, ("Нет", "Да"))
    data += level_ends() + level_ends() + level_begins("Другое")
    data += choice("Включить мигание подсветки", 0, light_on, yes_no)
    data += choice("Тип подсветки", 0, lighting, ("Дисплей", "Клавиатура", "Динамический свет", "Все"))
    data += choice("Включить вибрацию", 0, vibra_on, yes_no)
    data += level_ends()
    assert len(data) == 1484
    return data


CASES = {
    # Everything on: profile 4 (number 3) while ringing, all three lights, vibration, repeat.
    "all_on": block(change_prof=0, silent_profile=4, light_on=0, lighting=3, vibra_on=0),
    # The profile left alone, the keyboard light only, no vibration, played once.
    "once": block(change_prof=1, loop=0, light_on=0, lighting=1, vibra_on=1),
    # A phone of the other family, with a slow refill.
    "c75": block(x75=1, tmr=40),
    # What a reload may bring while "once" blinks the keyboard light: the display light instead, or no blinking.
    "display_light": block(change_prof=1, loop=0, light_on=0, lighting=0, vibra_on=1),
    "no_light": block(change_prof=1, loop=0, light_on=1, lighting=1, vibra_on=1),
}

for name, data in CASES.items():
    write_settings(os.path.join(HERE, "settings", name), "Tolvane", data)

# The demo's card: profile 4 while ringing, vibration, the keyboard light blinking.
write_settings(os.path.join(HERE, "..", "..", "demo", "disk4"), "Tolvane",
               block(change_prof=0, silent_profile=4, light_on=0, lighting=1, vibra_on=0))
