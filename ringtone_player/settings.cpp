/*
 * Declares the melody player's settings as one struct whose fields are entries in order: level
 * markers open and close three groups, and between them sit choices and a number, each with a
 * label, its start value and its option labels, all as codepage 1251 text fields. The store is
 * given the struct's address and size along with two file paths. Read-only references to each
 * entry's value are what the rest of the player reads.
 */
#include "ringtone_player/settings.h"

#include "frame/codepage.h"

namespace tolvane {

namespace {

struct Settings {
  cfg::Level top_end;
  cfg::Level profiles;
  cfg::Choice<2> change_profile;
  cfg::Choice<8> silent_profile;
  cfg::Level profiles_end1;
  cfg::Level profiles_end2;
  cfg::Level audio;
  cfg::Choice<2> family;
  cfg::Number timer;
  cfg::Choice<2> repeat;
  cfg::Level audio_end1;
  cfg::Level audio_end2;
  cfg::Level other;
  cfg::Choice<2> light_on;
  cfg::Choice<4> light_kind;
  cfg::Choice<2> vibra_on;
  cfg::Level other_end;
};

const cfg::Label kYesLabel = cp::field1251<32>("Да");
const cfg::Label kNoLabel = cp::field1251<32>("Нет");

// An entry's second item is its start value, an index into its labels: `change_profile` 0 is the
// first label, `kYesLabel`, while `repeat` 1 is the second of its No, Yes list, so it too starts
// at yes.
Settings settings = {
    {cfg::level_ends()},
    {cfg::level_begins(cp::field1251<32>("Профили"))},
    {{cfg::kChoice, cp::field1251<32>("Вкючить смену профиля"), 0, 2}, 0, {kYesLabel, kNoLabel}},
    {{cfg::kChoice, cp::field1251<32>("Сменить текущий профиль на"), 1, 8},
     4,
     {cp::field1251<32>("1"), cp::field1251<32>("2"), cp::field1251<32>("3"), cp::field1251<32>("4"),
      cp::field1251<32>("5"), cp::field1251<32>("6"), cp::field1251<32>("7"), cp::field1251<32>("8")}},
    {cfg::level_ends()},
    {cfg::level_ends()},
    {cfg::level_begins(cp::field1251<32>("Аудио"))},
    {{cfg::kChoice, cp::field1251<32>("Телефон"), 0, 2},
     0,
     {cp::field1251<32>("x65, x70"), cp::field1251<32>("C75, C72, ME75")}},
    {{cfg::kNumber, cp::field1251<32>("Таймер (1-100)"), 0, 100}, 16},
    {{cfg::kChoice, cp::field1251<32>("Повтор"), 0, 2}, 1, {kNoLabel, kYesLabel}},
    {cfg::level_ends()},
    {cfg::level_ends()},
    {cfg::level_begins(cp::field1251<32>("Другое"))},
    {{cfg::kChoice, cp::field1251<32>("Включить мигание подсветки"), 0, 2}, 1, {kYesLabel, kNoLabel}},
    {{cfg::kChoice, cp::field1251<32>("Тип подсветки"), 0, 4},
     1,
     {cp::field1251<32>("Дисплей"), cp::field1251<32>("Клавиатура"), cp::field1251<32>("Динамический свет"),
      cp::field1251<32>("Все")}},
    {{cfg::kChoice, cp::field1251<32>("Включить вибрацию"), 0, 2}, 1, {kYesLabel, kNoLabel}},
    {cfg::level_ends()},
};
// The store is handed the struct's size, so any change to the entries or their types changes it
// and stops the build here.
static_assert(sizeof(Settings) == 1484);

}  // namespace

// Tolvane, like Kestrin, takes the first bytes of a longer file, and opens it with mode 0.
const cfg::Store store{&settings, sizeof settings, "4:\\ZBin\\etc\\Tolvane.bcfg", "0:\\ZBin\\etc\\Tolvane.bcfg",
                       false, 0};

// Each reference aliases an entry's value, so reading it always sees what the struct currently
// holds.
const std::uint32_t& ChangeProf = settings.change_profile.value;
const std::uint32_t& SilentProfile = settings.silent_profile.value;
const std::uint32_t& x75 = settings.family.value;
const std::uint32_t& tmr = settings.timer.value;
const std::uint32_t& loop = settings.repeat.value;
const std::uint32_t& LightOnV = settings.light_on.value;
const std::uint32_t& lighting = settings.light_kind.value;
const std::uint32_t& VibraOnV = settings.vibra_on.value;

}  // namespace tolvane
