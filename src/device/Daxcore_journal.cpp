/*
 * Turns raw journal records of the instrument into display text, using the name tables defined
 * here. The abnormal-situation decoder picks a flag group by the record's event code, compares the
 * record's old and new values bit by bit against that group's names, and appends one row for each
 * flag that changed. The operator decoder finds the event code in an id-sorted parameter table by
 * binary search. It builds old and new texts from the record's value type, then lets the
 * parameter's value rule replace or extend them. Both decoders fill in the time first and return
 * false for a skipped or empty page marker; otherwise they return true.
 */
#include "Daxcore.h"

#include "Daxutil.h"
#include "comm/Sysutil.h"
#include "platform/ByteOrder.h"

#include <algorithm>

using namespace dax_namespace;

// ---------------------------------------------------------------------------------------
// Flag names of the abnormal-situation groups, bit 0 first. Bits 8-11 of the heat-system
// groups have no name. A Cyrillic word is spelt in Cyrillic letters only ("G_отс", "Кпр"), so
// that a search typed on a Russian keyboard finds it.

const std::array<const char*, 8> ChannelFlagNames = {
    "Отказ ПР",
    "Пустая труба",
    "Gv < G_отс",
    "Gотс < Gv < Gmin",
    "Gv > G_max",
    "Отказ ПТ",
    "t < t_min, t > t_max",
    "Отказ ПД",
};

// The four empty names hold bits 8 to 11, so that the last three names fall on bits 12 to 14. The
// decoder walks all 15 positions, so a change of bits 8 to 11 still gives a row, whose item is
// only the bracketed label.
const std::array<const char*, 15> HeatSystem1FlagNames = {
    "Q1 < 0",
    "dP < dP_min",
    "dt < 0",
    "dt < dt_min",
    "G1*Кпр >= G2 > G1",
    "G2 > G1*Кпр",
    "G2*Кпр >= G1>G2",
    "G1 > G2*Кпр",
    "",
    "",
    "",
    "",
    "Отсутствие питания",
    "W = W_дог",
    "Останов ТС",
};

// The same layout as heat system 1: the empty names keep the last three flags on bits 12 to 14.
const std::array<const char*, 15> HeatSystem2FlagNames = {
    "Q2 < 0",
    "dP < dP_min",
    "dt < 0",
    "dt < dt_min",
    "G3*Кпр >= G4 > G3",
    "G4 > G3*Кпр",
    "G4*Кпр >= G3>G4",
    "G3 > G4*Кпр",
    "",
    "",
    "",
    "",
    "Отсутствие питания",
    "W = W_дог",
    "Останов ТС",
};

// Only bits 0 to 13 are decoded: the decoder stops at the length of this list, so a change of any
// higher bit gives no row.
const std::array<const char*, 14> HardwareFlagNames = {
    "Сбой КС ПО",
    "Отказ DATAFLASH",
    "Отказ SRAM",
    "Отказ АЦП",
    "Отказ RTC",
    "Сбой итоговых счетчиков",
    "Сбой настроечных параметров",
    "Сбой при создании архивной записи",
    "Восстановление итоговых счетчиков",
    "Восстановление настроечных параметров",
    "Пропуск страницы архива",
    "Системный сброс",
    "Сброс по питанию",
    "Разряд батареи",
};

// Fourteen names, so bits 14 and above are not reported for this group.
const std::array<const char*, 14> ModeFlagNames = {
    "Сигнал на входе UV1",
    "Сигнал на входе UV2",
    "Сигнал на входе UV3",
    "Сигнал на входе UV4",
    "Сигнал на входе UV5",
    "Сигнал на входе UV6",
    "Сигнал на входе IN",
    "Сигнал на выходе OUT",
    "Режим ПОВЕРКА",
    "Режим НАСТРОЙКА",
    "Режим КАЛИБРОВКА",
    "Коррекция времени",
    "Летний период",
    "Автономный режим",
};

// One name for each of bits 0 to 7.
const std::array<const char*, 8> EventFlagNames = {
    "Событие 1",
    "Событие 2",
    "Событие 3",
    "Событие 4",
    "Событие 5",
    "Событие 6",
    "Событие 7",
    "Событие 8",
};

// Indexed by the record's event code. Codes 0 to 4 share the channel names, and their source is
// formatted with code + 1: code 2 gives channel 3. Code 5 has no names, so such a record, like any
// code of 11 or more, decodes to no rows. Codes 6 to 10 use their source text as it stands.
const std::array<NotStaffGroup, 11> NotStaffGroups = {{
    {"Кан.НС%d", ChannelFlagNames},
    {"Кан.НС%d", ChannelFlagNames},
    {"Кан.НС%d", ChannelFlagNames},
    {"Кан.НС%d", ChannelFlagNames},
    {"Кан.НС%d", ChannelFlagNames},
    {"", {}},
    {"НС ТС1", HeatSystem1FlagNames},
    {"НС ТС2", HeatSystem2FlagNames},
    {"Апп.НС", HardwareFlagNames},
    {"Фл.реж.раб.", ModeFlagNames},
    {"Фл.событий", EventFlagNames},
}};

// ---------------------------------------------------------------------------------------
// Setting vocabularies, position 0 first.

const std::array<const char*, 2> SeasonNames = {"Зимний", "Летний"};
// Each list is read at the record's first value byte: position 0 is raw value 0. A byte at or past
// the end of the list leaves the value-type text in place.
const std::array<const char*, 2> InputModeNames = {"Сухой контакт", "Потенциал"};
const std::array<const char*, 2> OutputModeNames = {"Регистр управления", "Маска выхода"};
// Positions 0 to 4 pick channels t1 to t5; position 5 means the channel is not used.
const std::array<const char*, 6> TempChannelNames = {"Канал t1", "Канал t2", "Канал t3", "Канал t4", "Канал t5", "Не используется"};
const std::array<const char*, 3> StopModeNames = {"Продолжать счет M,V", "Остановить счет M", "Остановить счет M,V"};
const std::array<const char*, 4> FlowFailReactionNames = {"Индикация НС", "Останов ТС", "W = W_дог", "Gv = G_дог"};
const std::array<const char*, 3> EmptyPipeReactionNames = {"Индикация НС", "Останов ТС", "W = W_дог"};
const std::array<const char*, 6> LowFlowReactionNames = {"Нет теста", "Индикация НС", "Останов ТС", "W = W_дог", "Gv = G_дог", "Gv = 0"};
// The same as the list above, plus one last position (Gv = G_min), so raw value 6 is valid here
// but not there.
const std::array<const char*, 7> BelowMinFlowReactionNames = {"Нет теста", "Индикация НС", "Останов ТС", "W = W_дог", "Gv = G_дог", "Gv = 0", "Gv = G_min"};
const std::array<const char*, 7> AboveMaxFlowReactionNames = {"Нет теста", "Индикация НС", "Останов ТС", "W = W_дог", "Gv = G_дог", "Gv = 0", "Gv = G_max"};
const std::array<const char*, 3> TempFailReactionNames = {"Останов ТС", "W = W_дог", "t = t_дог"};
// Seven positions; the last one clamps the temperature to whichever limit it crossed.
const std::array<const char*, 7> TempRangeReactionNames = {"Нет теста", "Индикация НС", "Останов ТС", "W = W_дог", "t = t_дог", "t = 0", "t = t_min(t_max)"};
const std::array<const char*, 4> PressureFailReactionNames = {"Нет теста", "Останов ТС", "W = W_дог", "P = P_дог"};
const std::array<const char*, 4> HeatReactionNames = {"Нет теста", "Индикация НС", "Останов ТС", "W = W_дог"};
const std::array<const char*, 3> PowerReactionNames = {"Индикация НС", "Останов ТС", "W = W_дог"};
// Positions 2 to 4 name how the masses M1 and M2 are equalised; the list below does the same for
// M3 and M4.
const std::array<const char*, 5> Imbalance12ReactionNames = {"Нет теста", "Индикация НС", "M1=M2=(M1+M2)/2", "M1 = M2", "M2 = M1"};
const std::array<const char*, 5> Imbalance34ReactionNames = {"Нет теста", "Индикация НС", "M3=M4=(M3+M4)/2", "M3 = M4", "M4 = M3"};
const std::array<const char*, 3> Q3FormulaNames = {"Q3 = 0", "Q3 = Q1 - Q2", "Q3 = Q1 + Q2"};
const std::array<const char*, 2> HeatUnitNames = {"Гкал", "ГДж"};
const std::array<const char*, 2> PressureUnitNames = {"МПа", "кгс/см2"};
const std::array<const char*, 2> ColdTempSourceNames = {"Договорное", "Дистанционное"};
const std::array<const char*, 3> SeasonChangeNames = {"Нет", "По дате", "Вручную"};
const std::array<const char*, 3> ColdChannelModeNames = {"Отключен", "Контроль V", "Контроль V,P"};
// The cold-water lists leave out the heat-energy positions of their heat-system counterparts, so
// the same raw value may name a different reaction. For example, 2 means stop of counting here,
// but stop of the heat system in FlowFailReactionNames.
const std::array<const char*, 3> ColdFlowFailReactionNames = {"Индикация НС", "Останов счета", "Gv = G_дог"};
const std::array<const char*, 2> ColdEmptyPipeReactionNames = {"Индикация НС", "Останов счета"};
const std::array<const char*, 5> ColdLowFlowReactionNames = {"Нет теста", "Индикация НС", "Останов счета", "Gv = G_дог", "Gv = 0"};
const std::array<const char*, 6> ColdBelowMinFlowReactionNames = {"Нет теста", "Индикация НС", "Останов счета", "Gv = G_дог", "Gv = 0", "Gv = G_min"};
const std::array<const char*, 6> ColdAboveMaxFlowReactionNames = {"Нет теста", "Индикация НС", "Останов счета", "Gv = G_дог", "Gv = 0", "Gv = G_max"};
const std::array<const char*, 2> FlowInputModeNames = {"Режим 1", "Режим 2"};
const std::array<const char*, 5> FlowControlNames = {"Нет теста", "Тест линии", "Тест уровня", "Сигнал UV", "Питание ТВ"};
const std::array<const char*, 6> EmptyPipeTestNames = {"Нет теста", "Сигнал UV", "Сигнал IN", "Тест уровня", "Дл.импульс", "P = 0"};
// Sensor curves; the coefficient in parentheses is part of each name.
const std::array<const char*, 4> SensorCurveNames = {"Pt100 (0.00385)", "100П (0.00391)", "Pt500 (0.00385)", "500П (0.00391)"};
const std::array<const char*, 4> PressureRangeNames = {"0.6 МПа", "1.0 МПа", "1.6 МПа", "2.5 МПа"};
// ---------------------------------------------------------------------------------------
// Operator-journal parameters

namespace {

// The builders fill OperatorParameter in member order: id, name, rule, list, suffix, mask
// positions, mask bytes. A builder leaves the members it does not name at their defaults. Plain
// sets only the id and the name.
constexpr OperatorParameter Plain(uint16_t id, const char* name)
{
    return {id, name};
}
// The span refers to one of the static vocabularies above, which live for the whole program.
constexpr OperatorParameter Listed(uint16_t id, const char* name, std::span<const char* const> list)
{
    return {id, name, OperatorValueRule::List, list};
}
// The suffix is appended, with its leading space, to whatever text the value type gave.
constexpr OperatorParameter Suffixed(uint16_t id, const char* name, const char* suffix)
{
    return {id, name, OperatorValueRule::Suffix, {}, suffix};
}
// The suffix is chosen per decode from the heat-unit setting, not stored here.
constexpr OperatorParameter HeatUnit(uint16_t id, const char* name)
{
    return {id, name, OperatorValueRule::HeatUnitSuffix};
}
// Positions is how many mask positions are shown. Bytes 1 reads the first value byte; 2 or more
// reads the first two bytes as a little-endian 16-bit value. For example, Mask(75, ..., 16, 2)
// shows all 16 bits of a 16-bit field.
constexpr OperatorParameter Mask(uint16_t id, const char* name, uint8_t positions, uint8_t bytes)
{
    return {id, name, OperatorValueRule::Mask, {}, "", positions, bytes};
}
// The raw byte goes through SchemeCodeToIndex before the scheme-name lookup.
constexpr OperatorParameter Scheme(uint16_t id, const char* name)
{
    return {id, name, OperatorValueRule::SchemeName};
}
// The first two value bytes, printed second byte first.
constexpr OperatorParameter DayMonth(uint16_t id, const char* name)
{
    return {id, name, OperatorValueRule::DayMonth};
}
// The old text is the stored minutes as a duration; the new text is always the zero duration.
constexpr OperatorParameter Duration(uint16_t id, const char* name)
{
    return {id, name, OperatorValueRule::DurationReset};
}

// Named ids in ascending order. The reaction settings of the two heat systems (144..164,
// 208..228) carry the prefix "ТС1." or "ТС2.". "Q1o" and "Q2o" end in a Latin o, as the
// archive columns of the same energies are named.
const OperatorParameter kOperatorParameters[] = {
    Plain(1, "Текущее время"),
    Plain(2, "Сброс архива"),
    Listed(3, "Текущий период", SeasonNames),
    Plain(4, "Перевод времени"),
    Plain(16, "Заводской номер"),
    Plain(17, "AT_100"),
    Plain(18, "BT_100"),
    Plain(19, "AT_500"),
    Plain(20, "BT_500"),
    Plain(21, "AP_1"),
    Plain(22, "BP_1"),
    Plain(23, "AP_2"),
    Plain(24, "BP_2"),
    Plain(25, "AP_3"),
    Plain(26, "BP_3"),
    Plain(27, "AP_4"),
    Plain(28, "BP_4"),
    Plain(29, "AP_5"),
    Plain(30, "BP_5"),
    Plain(31, "AP_6"),
    Plain(32, "BP_6"),
    Plain(64, "Разрешить использование пароля"),
    Plain(65, "Защита настроек"),
    Mask(66, "Вкл.фильтра расхода", 6, 1),
    Plain(67, "Усреднение фильтра расхода"),
    Plain(68, "Коэф. сброса фильтра расхода"),
    Listed(69, "Режим входа IN", InputModeNames),
    Plain(70, "Инверсия входа IN"),
    Plain(71, "Задержка входа IN"),
    Mask(72, "Инверсия входов UV", 6, 1),
    Listed(73, "Режим выхода", OutputModeNames),
    Plain(74, "Таймаут авт.реж."),
    Mask(75, "Маска сигналов выхода", 16, 2),
    Scheme(128, "ТС1.Схема"),
    Listed(129, "ТС1.Канал tвозд", TempChannelNames),
    Listed(130, "ТС1.Канал tконтр", TempChannelNames),
    Listed(131, "ТС1.Режим останова", StopModeNames),
    Plain(132, "ТС1.dt_min"),
    Plain(133, "ТС1.dP_min"),
    HeatUnit(134, "ТС1.W_дог"),
    Plain(135, "ТС1.Кпр"),
    Listed(144, "ТС1.Отказ основного ПР", FlowFailReactionNames),
    Listed(145, "ТС1.Отказ контрольного ПР", FlowFailReactionNames),
    Listed(146, "ТС1.Пустая труба", EmptyPipeReactionNames),
    Listed(147, "ТС1.Gv < G_отс", LowFlowReactionNames),
    Listed(148, "ТС1.G_отс < Gv < G_min", BelowMinFlowReactionNames),
    Listed(149, "ТС1.Gv > G_max", AboveMaxFlowReactionNames),
    Listed(150, "ТС1.Отказ ПТ", TempFailReactionNames),
    Listed(151, "ТС1.t < t_min, t > t_max", TempRangeReactionNames),
    Listed(152, "ТС1.Отказ ПД", PressureFailReactionNames),
    Listed(156, "ТС1.Q1 < 0", HeatReactionNames),
    Listed(157, "ТС1.dP < dP_min", HeatReactionNames),
    Listed(158, "ТС1.dt < 0", HeatReactionNames),
    Listed(159, "ТС1.dt < dt_min", HeatReactionNames),
    Listed(160, "ТС1.Отсутствие питания", PowerReactionNames),
    Listed(161, "ТС1.G1*Кпр >= G2 > G1", Imbalance12ReactionNames),
    Listed(162, "ТС1.G2 > G1*Кпр", HeatReactionNames),
    Listed(163, "ТС1.G2*Кпр >= G1>G2", Imbalance12ReactionNames),
    Listed(164, "ТС1.G1 > G2*Кпр", HeatReactionNames),
    Plain(173, "Кол-во подающих труб-ов"),
    Plain(174, "Кол-во обратных труб-ов"),
    Plain(175, "Кол-во подпитывающих труб-ов"),
    Scheme(192, "ТС2.Схема"),
    Listed(193, "ТС2.Канал tвозд", TempChannelNames),
    Listed(194, "ТС2.Канал tконтр", TempChannelNames),
    Listed(195, "ТС2.Режим останова", StopModeNames),
    Plain(196, "ТС2.dt_min"),
    Plain(197, "ТС2.dP_min"),
    HeatUnit(198, "ТС2.W_дог"),
    Plain(199, "ТС2.Кпр"),
    Listed(208, "ТС2.Отказ основного ПР", FlowFailReactionNames),
    Listed(209, "ТС2.Отказ контрольного ПР", FlowFailReactionNames),
    Listed(210, "ТС2.Пустая труба", EmptyPipeReactionNames),
    Listed(211, "ТС2.Gv < G_отс", LowFlowReactionNames),
    Listed(212, "ТС2.G_отс < Gv < G_min", BelowMinFlowReactionNames),
    Listed(213, "ТС2.Gv > G_max", AboveMaxFlowReactionNames),
    Listed(214, "ТС2.Отказ ПТ", TempFailReactionNames),
    Listed(215, "ТС2.t < t_min, t > t_max", TempRangeReactionNames),
    Listed(216, "ТС2.Отказ ПД", PressureFailReactionNames),
    Listed(220, "ТС2.Q2 < 0", HeatReactionNames),
    Listed(221, "ТС2.dP < dP_min", HeatReactionNames),
    Listed(222, "ТС2.dt < 0", HeatReactionNames),
    Listed(223, "ТС2.dt < dt_min", HeatReactionNames),
    Listed(224, "ТС2.Отсутствие питания", PowerReactionNames),
    Listed(225, "ТС2.G3*Кпр >= G4 > G3", Imbalance34ReactionNames),
    Listed(226, "ТС2.G4 > G3*Кпр", HeatReactionNames),
    Listed(227, "ТС2.G4*Кпр >= G3>G4", Imbalance34ReactionNames),
    Listed(228, "ТС2.G3 > G4*Кпр", HeatReactionNames),
    Listed(256, "Формула Q3", Q3FormulaNames),
    Listed(257, "Ед. изм-я тепл. энергии", HeatUnitNames),
    Listed(258, "Ед. изм-я давления", PressureUnitNames),
    Plain(259, "Дата отчета"),
    Listed(260, "Значение tхв", ColdTempSourceNames),
    Plain(261, "tхв_дог зимняя"),
    Plain(262, "tхв_дог летняя"),
    Plain(263, "Pхв_дог зимнее"),
    Plain(264, "Pхв_дог летнее"),
    Listed(265, "Смена периода", SeasonChangeNames),
    DayMonth(266, "Начало летнего периода"),
    DayMonth(267, "Начало зимнего периода"),
    Listed(268, "Канал ХВС 1", ColdChannelModeNames),
    Listed(269, "Канал ХВС 2", ColdChannelModeNames),
    Listed(270, "Канал ХВС 3", ColdChannelModeNames),
    Listed(271, "Канал ХВС 4", ColdChannelModeNames),
    Listed(272, "Канал ХВС 5", ColdChannelModeNames),
    Listed(273, "Канал ХВС 6", ColdChannelModeNames),
    Listed(274, "Отказ ПР", ColdFlowFailReactionNames),
    Listed(275, "Пустая труба", ColdEmptyPipeReactionNames),
    Listed(276, "Gv < G_отс", ColdLowFlowReactionNames),
    Listed(277, "G_отс < Gv < G_min", ColdBelowMinFlowReactionNames),
    Listed(278, "Gv > G_max", ColdAboveMaxFlowReactionNames),
    Suffixed(279, "Вес импульса V1", " м3/имп"),
    Suffixed(280, "Вес импульса V2", " м3/имп"),
    Suffixed(281, "Вес импульса V3", " м3/имп"),
    Suffixed(282, "Вес импульса V4", " м3/имп"),
    Suffixed(283, "Вес импульса V5", " м3/имп"),
    Suffixed(284, "Вес импульса V6", " м3/имп"),
    Suffixed(285, "G_дог1", " м3/ч"),
    Suffixed(286, "G_дог2", " м3/ч"),
    Suffixed(287, "G_дог3", " м3/ч"),
    Suffixed(288, "G_дог4", " м3/ч"),
    Suffixed(289, "G_дог5", " м3/ч"),
    Suffixed(290, "G_дог6", " м3/ч"),
    Suffixed(291, "G_max1", " м3/ч"),
    Suffixed(292, "G_max2", " м3/ч"),
    Suffixed(293, "G_max3", " м3/ч"),
    Suffixed(294, "G_max4", " м3/ч"),
    Suffixed(295, "G_max5", " м3/ч"),
    Suffixed(296, "G_max6", " м3/ч"),
    Suffixed(297, "G_min1", " м3/ч"),
    Suffixed(298, "G_min2", " м3/ч"),
    Suffixed(299, "G_min3", " м3/ч"),
    Suffixed(300, "G_min4", " м3/ч"),
    Suffixed(301, "G_min5", " м3/ч"),
    Suffixed(302, "G_min6", " м3/ч"),
    Suffixed(303, "G_отс1", " м3/ч"),
    Suffixed(304, "G_отс2", " м3/ч"),
    Suffixed(305, "G_отс3", " м3/ч"),
    Suffixed(306, "G_отс4", " м3/ч"),
    Suffixed(307, "G_отс5", " м3/ч"),
    Suffixed(308, "G_отс6", " м3/ч"),
    Listed(309, "Режим входа V1", FlowInputModeNames),
    Listed(310, "Режим входа V2", FlowInputModeNames),
    Listed(311, "Режим входа V3", FlowInputModeNames),
    Listed(312, "Режим входа V4", FlowInputModeNames),
    Listed(313, "Режим входа V5", FlowInputModeNames),
    Listed(314, "Режим входа V6", FlowInputModeNames),
    Listed(315, "Контроль V1", FlowControlNames),
    Listed(316, "Контроль V2", FlowControlNames),
    Listed(317, "Контроль V3", FlowControlNames),
    Listed(318, "Контроль V4", FlowControlNames),
    Listed(319, "Контроль V5", FlowControlNames),
    Listed(320, "Контроль V6", FlowControlNames),
    Listed(321, "Пустая труба V1", EmptyPipeTestNames),
    Listed(322, "Пустая труба V2", EmptyPipeTestNames),
    Listed(323, "Пустая труба V3", EmptyPipeTestNames),
    Listed(324, "Пустая труба V4", EmptyPipeTestNames),
    Listed(325, "Пустая труба V5", EmptyPipeTestNames),
    Listed(326, "Пустая труба V6", EmptyPipeTestNames),
    Listed(327, "НСХ ТСП t1", SensorCurveNames),
    Listed(328, "НСХ ТСП t2", SensorCurveNames),
    Listed(329, "НСХ ТСП t3", SensorCurveNames),
    Listed(330, "НСХ ТСП t4", SensorCurveNames),
    Listed(331, "НСХ ТСП t5", SensorCurveNames),
    Plain(332, "t_дог1"),
    Plain(333, "t_дог2"),
    Plain(334, "t_дог3"),
    Plain(335, "t_дог4"),
    Plain(336, "t_дог5"),
    Plain(337, "t_max1"),
    Plain(338, "t_max2"),
    Plain(339, "t_max3"),
    Plain(340, "t_max4"),
    Plain(341, "t_max5"),
    Plain(342, "t_min1"),
    Plain(343, "t_min2"),
    Plain(344, "t_min3"),
    Plain(345, "t_min4"),
    Plain(346, "t_min5"),
    Listed(347, "Pmax датчика P1", PressureRangeNames),
    Listed(348, "Pmax датчика P2", PressureRangeNames),
    Listed(349, "Pmax датчика P3", PressureRangeNames),
    Listed(350, "Pmax датчика P4", PressureRangeNames),
    Listed(351, "Pmax датчика P5", PressureRangeNames),
    Listed(352, "Pmax датчика P6", PressureRangeNames),
    Plain(353, "P_дог1"),
    Plain(354, "P_дог2"),
    Plain(355, "P_дог3"),
    Plain(356, "P_дог4"),
    Plain(357, "P_дог5"),
    Plain(358, "P_дог6"),
    Suffixed(512, "V1", " м3"),
    Suffixed(513, "V2", " м3"),
    Suffixed(514, "V3", " м3"),
    Suffixed(515, "V4", " м3"),
    Suffixed(516, "V5", " м3"),
    Suffixed(517, "V6", " м3"),
    Suffixed(518, "M1", " т"),
    Suffixed(519, "M2", " т"),
    Suffixed(520, "M3", " т"),
    Suffixed(521, "M4", " т"),
    Suffixed(522, "M5", " т"),
    HeatUnit(523, "Q3"),
    Duration(524, "Твкл"),
    Duration(525, "Твыкл"),
    Duration(526, "Тхвс1"),
    Duration(527, "Тхвс2"),
    Duration(528, "Тхвс3"),
    Duration(529, "Тхвс4"),
    Duration(530, "Тхвс5"),
    Duration(531, "Тхвс6"),
    Duration(532, "Тсоб1"),
    Duration(533, "Тсоб2"),
    Duration(534, "Тсоб3"),
    Duration(535, "Тсоб4"),
    Duration(536, "Тсоб5"),
    Duration(537, "Тсоб6"),
    Duration(538, "Тсоб7"),
    Duration(539, "Тсоб8"),
    HeatUnit(544, "Q1"),
    HeatUnit(545, "Q1o"),
    HeatUnit(546, "Q1гвс"),
    HeatUnit(547, "ТС1.Qиз"),
    HeatUnit(548, "ТС1.Qэп"),
    HeatUnit(549, "ТС1.Qф"),
    HeatUnit(550, "ТС1.Qdt"),
    HeatUnit(551, "ТС1.Qmax"),
    HeatUnit(552, "ТС1.Qmin"),
    Duration(553, "ТС1.Тсч"),
    Duration(554, "ТС1.Тос"),
    Duration(555, "ТС1.Траб"),
    Duration(556, "ТС1.Тэп"),
    Duration(557, "ТС1.Тф"),
    Duration(558, "ТС1.Тdt"),
    Duration(559, "ТС1.Тmax"),
    Duration(560, "ТС1.Тmin"),
    HeatUnit(592, "Q2"),
    HeatUnit(593, "Q2o"),
    HeatUnit(594, "Q2гвс"),
    HeatUnit(595, "ТС2.Qиз"),
    HeatUnit(596, "ТС2.Qэп"),
    HeatUnit(597, "ТС2.Qф"),
    HeatUnit(598, "ТС2.Qdt"),
    HeatUnit(599, "ТС2.Qmax"),
    HeatUnit(600, "ТС2.Qmin"),
    Duration(601, "ТС2.Тсч"),
    Duration(602, "ТС2.Тос"),
    Duration(603, "ТС2.Траб"),
    Duration(604, "ТС2.Тэп"),
    Duration(605, "ТС2.Тф"),
    Duration(606, "ТС2.Тdt"),
    Duration(607, "ТС2.Тmax"),
    Duration(608, "ТС2.Тmin"),
};

} // namespace

// The whole table, in the same ascending id order, for code that needs to list every named
// parameter.
const std::span<const OperatorParameter> OperatorParameters(kOperatorParameters);

// Binary search, so kOperatorParameters must stay in strictly ascending id order. A misplaced
// entry can hide others from lookup, and with a duplicate id only the first is found.
const OperatorParameter* FindOperatorParameter(uint16_t id)
{
    // Lower_bound stops at the first entry whose id is not below the key. For id 5 that is the
    // entry with id 16.
    const auto it = std::lower_bound(std::begin(kOperatorParameters), std::end(kOperatorParameters), id,
                                     [](const OperatorParameter& p, uint16_t key) { return p.Id < key; });
    // Only an exact id match counts: for id 5 the found entry has id 16, so the result is nullptr
    // and the caller shows the unnamed-parameter text.
    return it != std::end(kOperatorParameters) && it->Id == id ? &*it : nullptr;
}

// ---------------------------------------------------------------------------------------
// Decoders

namespace {

// Page markers carry no event. Both decoders stop once the time text is set, so the caller can
// still show the marker's time.
bool IsPageMarker(JournalTimeKind kind)
{
    return kind == JournalTimeKind::SkippedPage || kind == JournalTimeKind::EmptyPage;
}

// The value fields of a journal record are little-endian, as the whole record.
template <typename T>
T Field(std::span<const uint8_t, 4> field)
{
    // Reads only sizeof(T) bytes from the start of the 4-byte field. A 16-bit read ignores bytes 2
    // and 3.
    return platform::ReadLittleEndian<T>(field, 0);
}

// The text of one value field for the value types read field by field (1-8, 11, 12).
std::string FieldText(uint8_t type, std::span<const uint8_t, 4> field, uint8_t pressureUnit)
{
    // Types 9 and 10 never reach here, because ValueTypeTexts handles them first. Any type not
    // listed below gives an empty text.
    switch (type) {
    case 1:
        // Any nonzero first byte counts as yes.
        return field[0] != 0 ? kYesText : kNoText;
    case 2:
        // Types 2 and 3 read only the first byte: 0xFF gives 255 unsigned, or -1 once cast to
        // int8_t.
        return FormatText("%u", unsigned{field[0]});
    case 3:
        return FormatText("%d", int{static_cast<int8_t>(field[0])});
    case 4:
        return FormatText("%u", unsigned{Field<uint16_t>(field)});
    case 5:
        return FormatText("%d", int{Field<int16_t>(field)});
    case 6:
        return FormatText("%u", Field<uint32_t>(field));
    case 7:
        return FormatText("%d", Field<int32_t>(field));
    case 8:
        // %g gives up to six significant digits and drops trailing zeros.
        return FormatText("%g", double{Field<float>(field)});
    case 11:
        // A signed count of hundredths: a raw -1250 becomes -12.5 before formatting.
        return FormatText(kTemperatureFormat, Field<int16_t>(field) * 0.01);
    case 12:
        // The same raw word is scaled by the pressure unit. A raw 1600 is 1.6 in kgf/cm² (unit
        // nonzero), or 0.16 in MPa (unit 0).
        return pressureUnit != 0 ? FormatText(kPressureKgfFormat, Field<uint16_t>(field) * 0.001)
                                 : FormatText(kPressureMpaFormat, Field<uint16_t>(field) * 0.0001);
    default:
        return {};
    }
}

// A nonzero time format shows days; 0 shows hours.
std::string DurationText(uint32_t minutes, uint8_t timeFormat)
{
    return timeFormat != 0 ? DurationToDaysText(minutes) : DurationToHoursText(minutes);
}

// Old and new texts as the record's value type reads them.
void ValueTypeTexts(const JournalStruct& record, uint8_t pressureUnit, std::string& oldText, std::string& newText)
{
    // The value type comes from the record itself, so the texts do not depend on the parameter
    // table; the rule applied later may override them.
    const uint8_t type = record.JournalValueType();
    // Type 9 is a date-time, which does not fit one 4-byte field.
    if (type == 9) {
        // One date-time in bytes 8..13, running over into the new value; no new text.
        DateTimeValue value = 0;
        // Six bytes from the start of the old field: four old-value bytes plus the first two
        // new-value bytes. A date that does not convert shows kIncorrectTimeText.
        const auto bytes = std::span<const uint8_t>(record.bytes).subspan<JournalStruct::kOldValue, 6>();
        oldText = DeviceDateTimeToDateTime(bytes, value) ? JournalDateTimeText(value) : kIncorrectTimeText;
        newText.clear();
        return;
    }
    // Type 10 splits one total over both fields.
    if (type == 10) {
        // One total: integer part in the old field, fraction in the new; the event resets it.
        const double total = static_cast<double>(record.OldValue()) + double{Field<float>(record.NewValueBytes())};
        // Old value 1234 with a fraction of 0.5 in the new field gives "1234.500". The new text is
        // always "0.000".
        oldText = FormatText("%.3f", total);
        newText = FormatText("%.3f", 0.0);
        return;
    }
    // Both fields go through the same decoding, each on its own four bytes.
    oldText = FieldText(type, record.OldValueBytes(), pressureUnit);
    newText = FieldText(type, record.NewValueBytes(), pressureUnit);
}

// Runs after ValueTypeTexts. Suffix and HeatUnitSuffix only append to the value-type text, while
// List, Mask, SchemeName, DayMonth and DurationReset overwrite it. ValueType keeps the text
// unchanged.
void ApplyValueRule(const OperatorParameter& parameter, const JournalStruct& record, const char* heatUnitText,
                    uint8_t timeFormat, std::string& oldText, std::string& newText)
{
    const auto oldField = record.OldValueBytes();
    const auto newField = record.NewValueBytes();
    switch (parameter.Rule) {
    case OperatorValueRule::ValueType:
        break;
    case OperatorValueRule::List:
        // Each side is checked on its own: a byte past the list keeps that side's numeric text,
        // while the other side may still be named.
        if (oldField[0] < parameter.List.size())
            oldText = parameter.List[oldField[0]];
        if (newField[0] < parameter.List.size())
            newText = parameter.List[newField[0]];
        break;
    case OperatorValueRule::Suffix:
        // The suffix is added even to an empty text, for a value type that decoded to nothing.
        oldText += parameter.Suffix;
        newText += parameter.Suffix;
        break;
    case OperatorValueRule::HeatUnitSuffix:
        oldText += heatUnitText;
        newText += heatUnitText;
        break;
    case OperatorValueRule::Mask: {
        const auto maskValue = [&](std::span<const uint8_t, 4> field) {
            // MaskBytes 1 uses only the first byte; MaskBytes 2 or more uses the little-endian
            // 16-bit value.
            return parameter.MaskBytes >= 2 ? uint32_t{Field<uint16_t>(field)} : uint32_t{field[0]};
        };
        // The mask text is built only from the raw value and the parameter's position count; the
        // value-type text is dropped.
        oldText = BitsToMaskText(maskValue(oldField), parameter.MaskPositions, '1');
        newText = BitsToMaskText(maskValue(newField), parameter.MaskPositions, '1');
        break;
    }
    case OperatorValueRule::SchemeName:
        // The raw byte is first mapped through SchemeCodeToIndex, and the scheme name is taken at
        // that index.
        oldText = SchemeNames[SchemeCodeToIndex(oldField[0])];
        newText = SchemeNames[SchemeCodeToIndex(newField[0])];
        break;
    case OperatorValueRule::DayMonth:
        // Bytes {15, 4} print as "04/15": the second byte comes first, both shown with two digits.
        oldText = FormatText("%02d/%02d", oldField[1], oldField[0]);
        newText = FormatText("%02d/%02d", newField[1], newField[0]);
        break;
    case OperatorValueRule::DurationReset:
        // The old field holds the counter in minutes. The event resets the counter, so the new
        // side is always the zero duration.
        oldText = DurationText(record.OldValue(), timeFormat);
        newText = DurationText(0, timeFormat);
        break;
    }
}

} // namespace

// Appends rows and never clears the vector, so a caller can gather the rows of many records into
// one vector.
bool DecodeNotStaffJournalRecord(std::vector<NotStaffDecodedStruct>& rows, const JournalStruct& record)
{
    NotStaffDecodedStruct row;
    const auto stamp = JournalTime(record);
    row.Time = stamp.time;
    row.TimeText = stamp.text;
    // The time is already in row, but a page marker adds no row; false tells the caller the record
    // held no event.
    if (IsPageMarker(stamp.kind))
        return false;

    const uint16_t code = record.EventCode();
    // Unknown codes and the unnamed group 5 still return true, as a real record that simply yields
    // no rows.
    if (code >= NotStaffGroups.size() || NotStaffGroups[code].Names.empty())
        return true;
    const NotStaffGroup& group = NotStaffGroups[code];
    // Only the channel groups 0 to 4 carry a number in their source text: code 0 becomes channel
    // 1.
    const std::string source = code <= 4 ? FormatInt(group.Source, code + 1) : std::string(group.Source);

    const uint32_t oldValue = record.OldValue();
    const uint32_t newValue = record.NewValue();
    // Only named positions are compared, so value bits at or past the group's length are never
    // reported.
    for (size_t bit = 0; bit < group.Names.size(); ++bit) {
        // A row is made for each bit that flipped, in either direction. A record that changes
        // three flags gives three rows, ordered from the lowest bit up.
        const bool wasSet = (oldValue >> bit & 1) != 0;
        const bool isSet = (newValue >> bit & 1) != 0;
        if (wasSet == isSet)
            continue;
        // One row object is reused. Time and TimeText were set once above, and each push_back
        // copies the current contents.
        row.Source = source;
        row.Item = "[";
        // The label is indexed by bit position; the bit never reaches 15, the longest group's
        // length.
        row.Item += kFlagLabels[bit];
        row.Item += "] ";
        row.Item += group.Names[bit];
        row.State = isSet ? kFlagSetText : kFlagClearedText;
        rows.push_back(row);
    }
    return true;
}

// Fills one reused output, and returns false only for a page marker.
bool DecodeOperatorJournalRecord(JournalDecodeStruct& result, const JournalStruct& record, uint8_t heatUnit,
                                 uint8_t pressureUnit, uint8_t timeFormat)
{
    // The texts are cleared so that a reused result never keeps the previous record's texts. This
    // matters on the unnamed-id path, which sets only some of them.
    result.Parameter.clear();
    result.OldText.clear();
    result.NewText.clear();
    // A nonzero heat unit selects the gigajoule suffix; 0 selects gigacalories.
    const char* heatUnitText = heatUnit != 0 ? kGigajouleSuffix : kGigacalorieSuffix;

    // An invalid date gives time 0 rather than keeping the previous record's time, so a reused
    // output never carries a stale time stamp into period selection.
    const auto stamp = JournalTime(record);
    result.Time = stamp.time;
    result.TimeText = stamp.text;
    // A marker still carries its time text; all three columns show the no-data text.
    if (IsPageMarker(stamp.kind)) {
        result.Parameter = kNoDataText;
        result.OldText = kNoDataText;
        result.NewText = kNoDataText;
        return false;
    }

    // The value texts come before the lookup, so an id missing from the table still shows decoded
    // values.
    ValueTypeTexts(record, pressureUnit, result.OldText, result.NewText);
    const uint16_t id = record.EventCode();
    const OperatorParameter* parameter = FindOperatorParameter(id);
    // The id is shown as a number through kUnnamedParameterFormat, and the value-type texts are
    // kept.
    if (!parameter) {
        result.Parameter = FormatText(kUnnamedParameterFormat, int{id});
        return true;
    }
    result.Parameter = parameter->Name;
    // The rule gets the record again, since some rules reread the raw bytes instead of the texts.
    ApplyValueRule(*parameter, record, heatUnitText, timeFormat, result.OldText, result.NewText);
    return true;
}
