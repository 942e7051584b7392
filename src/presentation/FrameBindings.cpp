/*
 * Turns the frame's binding descriptions into exchange objects, each tying a byte field to a
 * control. Field maps a description's space and register to a span of the helper's register
 * images, or of the frame's own text and word arrays. The resolver finds the control by path and
 * checks its class, and MakeBinding picks the exchange class by kind. The fields only view the
 * helper and the FrameOwnFields object, so both must outlive the bindings, which keep spans into
 * them.
 */
#include "FrameBindings.h"

#include "ExchangeKinds.h"
#include "LcdCalibrationWord.h"
#include "Texts.h"

#include "comm/Sysutil.h"
#include "device/Daxcore.h"
#include "device/Daxhelper.h"
#include "platform/Cp1251.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_set>

namespace texts = presentation;

namespace {

// The bytes of `count` registers from `first` in the image that holds them.
std::span<uint8_t> RegisterField(const FrameBindingFields& fields, FieldSpace space, uint16_t first, uint8_t count)
{
    // Registers are two bytes each, counted from the space's first register. If that first
    // register were 1000, register 1003 with count 2 would be bytes 6..9 of the image.
    const bool input = space == FieldSpace::InputRegister;
    const std::span<uint8_t> image = input ? fields.InputRegisterImage : fields.HoldingRegisterImage;
    const size_t offset = 2 * static_cast<size_t>(first - (input ? kFirstInputRegister : kFirstHoldingRegister));
    const size_t size = 2 * static_cast<size_t>(count);
    // A register below the space's first one, or a run past the image's end, throws rather than
    // giving a shifted or short span. The test on first is what catches a register below the base,
    // whose computed offset has no meaning.
    if (first < (input ? kFirstInputRegister : kFirstHoldingRegister) || offset + size > image.size())
        throw platform::Exception(FormatText(texts::kFieldOutsideImageFormat, static_cast<int>(first)));
    return image.subspan(offset, size);
}

// A date or clock register; none for an absent one (0).
std::span<uint8_t> OptionalRegister(const FrameBindingFields& fields, FieldSpace space, uint16_t reg)
{
    // Register 0 marks a part the date or clock does not have and gives an empty span. Any other
    // number must lie inside the image, or RegisterField throws.
    return reg == 0 ? std::span<uint8_t>() : RegisterField(fields, space, reg, 1);
}

std::span<uint8_t> Field(const FrameBindingFields& fields, const BindingDescription& d)
{
    switch (d.Space) {
    case FieldSpace::InputRegister:
    case FieldSpace::HoldingRegister: return RegisterField(fields, d.Space, d.Register, d.RegisterCount);
    case FieldSpace::Identification:
        // Here Register holds an IdentificationField value. A value outside the three cases breaks
        // out, and the field comes back empty.
        switch (static_cast<IdentificationField>(d.Register)) {
        case IdentificationField::FirmwareVersionText: return fields.FirmwareVersionText;
        case IdentificationField::ModelText: return fields.ModelText;
        case IdentificationField::ModificationText: return fields.ModificationText;
        }
        break;
    // A register equal to kAirChannelWordTS1 picks the first heat system's word, and any other
    // number picks the second's.
    case FieldSpace::FrameWord: return d.Register == kAirChannelWordTS1 ? fields.AirChannelWordTS1 : fields.AirChannelWordTS2;
    }
    return {};
}

// Val1, Val3 and Val4 give signed byte, signed word and long. Val2 and any other kind fall through
// to unsigned word.
ValueKind ValueKindOf(BindingKind kind)
{
    switch (kind) {
    case BindingKind::Val1: return ValueKind::SignedByte;
    case BindingKind::Val3: return ValueKind::SignedWord;
    case BindingKind::Val4: return ValueKind::Long;
    default: return ValueKind::UnsignedWord;
    }
}

// The delegate of the LCD calibration word over its four controls.
std::unique_ptr<ExchangeInfo> MakeLcdCalibrationBinding(std::span<uint8_t> field,
                                                        const FrameControlResolver& resolver)
{
    // Ports are resolved in the order of kLcdCalibrationControls, and the controls struct takes
    // them in that same order. Resolve throws if one is missing or of another class.
    std::array<ControlPort*, 4> ports{};
    for (size_t i = 0; i < kLcdCalibrationControls.size(); ++i)
        ports[i] = &resolver.Resolve(kLcdCalibrationControls[i].Path, kLcdCalibrationControls[i].Class);
    const LcdCalibrationControls controls{ports[0], ports[1], ports[2], ports[3]};
    // The word is the first two bytes of the field, so the field must hold at least two.
    const std::span<uint8_t, 2> word = field.first<2>();
    // The lambdas copy the four control pointers and the span, so each call works on the field
    // bytes themselves. The first unpacks the word into the controls, the second packs the
    // controls back into it, and the third validates them.
    return std::make_unique<DelegateExchangeInfo>([controls, word] { PackedWordToControls(word, controls); },
                                                  [controls, word] { ControlsToPackedWord(controls, word); },
                                                  [controls] { ValidateLcdCalibration(controls); });
}

std::unique_ptr<ExchangeInfo> MakeBinding(const BindingDescription& d, const FrameBindingFields& fields,
                                          const FrameControlResolver& resolver)
{
    // A delegate row has no control path of its own; its controls come from the LCD calibration
    // table.
    if (d.Kind == BindingKind::Delegate)
        return MakeLcdCalibrationBinding(Field(fields, d), resolver);

    ControlPort* control = &resolver.Resolve(d.ControlPath, d.Class);
    // Date and clock read up to three separate registers through OptionalRegister, so they get no
    // single field and Field is not consulted for them.
    const std::span<uint8_t> field = d.Kind == BindingKind::Date || d.Kind == BindingKind::Clock
                                         ? std::span<uint8_t>()
                                         : Field(fields, d);
    switch (d.Kind) {
    case BindingKind::Float: return std::make_unique<FloatExchangeInfo>(field, control, d.Format);
    case BindingKind::U32: return std::make_unique<DWordExchangeInfo>(field, control, d.Format);
    case BindingKind::I32: return std::make_unique<LongExchangeInfo>(field, control, d.Format);
    case BindingKind::U16: return std::make_unique<WordExchangeInfo>(field, control, d.Format);
    case BindingKind::I16: return std::make_unique<ShortExchangeInfo>(field, control, d.Format);
    case BindingKind::Byte: return std::make_unique<BYTEExchangeInfo>(field, control, d.Format);
    case BindingKind::Exact: return std::make_unique<ExactExchangeInfo>(field, control, d.Format);
    case BindingKind::Time: return std::make_unique<TotalTimeExchangeInfo>(field, control, false);
    case BindingKind::Temp: return std::make_unique<TemperatureExchangeInfo>(field, control);
    case BindingKind::Press: return std::make_unique<PressureExchangeInfo>(field, control);
    case BindingKind::Res: return std::make_unique<ResistanceExchangeInfo>(field, control);
    case BindingKind::Curr: return std::make_unique<CurrentExchangeInfo>(field, control);
    case BindingKind::Combo: return std::make_unique<ComboBoxExchangeInfo>(field, control);
    case BindingKind::Status: return std::make_unique<ChanelStatusComboBoxExchangeInfo>(field, control);
    case BindingKind::Scheme: return std::make_unique<DaxSchemeComboBoxExchangeInfo>(field, control);
    case BindingKind::Val1:
    case BindingKind::Val2:
    case BindingKind::Val3:
    case BindingKind::Val4: return std::make_unique<ValueExchangeInfo>(ValueKindOf(d.Kind), field, control);
    case BindingKind::Text: return std::make_unique<StringExchangeInfo>(field, control, d.TextLength, d.Swap);
    case BindingKind::Ip: return std::make_unique<IpAddrExchangeInfo>(field, control);
    case BindingKind::Date:
        return std::make_unique<DateExchangeInfo>(OptionalRegister(fields, d.Space, d.Register),
                                                  OptionalRegister(fields, d.Space, d.Register2),
                                                  OptionalRegister(fields, d.Space, d.Register3), control);
    case BindingKind::Clock:
        return std::make_unique<TimeExchangeInfo>(OptionalRegister(fields, d.Space, d.Register),
                                                  OptionalRegister(fields, d.Space, d.Register2),
                                                  OptionalRegister(fields, d.Space, d.Register3), control);
    case BindingKind::Delegate: break;
    }
    // Only a kind the switch does not list reaches here, since Delegate rows return above.
    return nullptr;
}

// Converts the text from UTF-8 to Windows-1251, one byte per Cyrillic letter, then zeroes the
// field and copies the bytes over it, cut at the field's size. A 3-byte text in an 8-byte field
// leaves five zero bytes after it, and a 10-byte text keeps only its first 8.
void CopyText(std::span<uint8_t> field, const std::string& utf8)
{
    const std::string bytes = platform::Utf8ToCp1251(utf8);
    std::fill(field.begin(), field.end(), uint8_t{0});
    std::copy_n(bytes.begin(), std::min(bytes.size(), field.size()), field.begin());
}

} // namespace

// Copies the helper's three identification texts into the frame's own arrays as Windows-1251
// bytes.
void FrameOwnFields::FillIdentification(const DaxHelper& helper)
{
    CopyText(FirmwareVersionText, helper.FirmwareVersionText());
    CopyText(ModelText, helper.ModelText());
    CopyText(ModificationText, helper.ModificationText());
}

void FrameOwnFields::FillAirChannelWord(const DaxHelper& helper, uint8_t system)
{
    // Decodes the air channel word from both register images for the given system. System 0 stores
    // it in the first heat system's word, and any other value stores it in the second's.
    const HeatSystemConfig config =
        DecodeHeatSystemConfig(helper.InputRegisterImage, helper.HoldingRegisterImage, system);
    (system == 0 ? AirChannelWordTS1 : AirChannelWordTS2) = config.AirChannelWord;
}

// The result only views the helper's register images and the own fields, so bindings built over it
// read and write those objects.
FrameBindingFields MakeFrameBindingFields(DaxHelper& helper, FrameOwnFields& own)
{
    return {helper.InputRegisterImage, helper.HoldingRegisterImage, own.FirmwareVersionText, own.ModelText,
            own.ModificationText,      own.AirChannelWordTS1,       own.AirChannelWordTS2};
}

FrameControlResolver::FrameControlResolver(ControlLookup lookup) : lookup_(std::move(lookup)) {}

ControlPort& FrameControlResolver::Resolve(const std::string& path, ControlClass expected) const
{
    // A resolver without a lookup treats every path as missing.
    ControlPort* control = lookup_ ? lookup_(path, expected) : nullptr;
    if (control == nullptr)
        throw platform::Exception(FormatText(texts::kControlMissingFormat, path.c_str()));
    // A control found under the path but of another class is refused as well. This means no
    // binding is ever built over a control whose class differs from the one its description names.
    if (control->Class() != expected)
        throw platform::Exception(FormatText(texts::kControlClassWrongFormat, path.c_str(),
                                             ControlClassName(control->Class()), ControlClassName(expected)));
    return *control;
}

std::vector<FrameControlSpec> FrameControlSpecs()
{
    // The paths seen are views into the static tables: the frame's tables are made while the
    // window starts, and a set of copied paths cost more than the specs themselves.
    const std::vector<BindingDescription>& descriptions = FrameBindingDescriptions();
    std::vector<FrameControlSpec> specs;
    specs.reserve(descriptions.size());
    // A path repeated across descriptions yields one spec, and the first one seen keeps its class
    // and list.
    std::unordered_set<std::string_view> seen;
    seen.reserve(descriptions.size());
    for (const BindingDescription& d : descriptions) {
        // A delegate row stands for the four LCD calibration controls, whose items come from that
        // table.
        if (d.Kind == BindingKind::Delegate) {
            for (const LcdCalibrationControl& c : kLcdCalibrationControls)
                if (seen.insert(c.Path).second)
                    specs.push_back({c.Path, c.Class, c.Items});
            continue;
        }
        if (seen.insert(d.ControlPath).second)
            specs.push_back({d.ControlPath, d.Class, d.List});
    }
    return specs;
}

void BuildFrameBindings(const FrameBindingFields& fields, const FrameControlResolver& resolver,
                        ExchangeInfoContainer& container)
{
    // Bindings are added in description order, each to its group. A throw from MakeBinding or the
    // resolver stops the loop with the earlier bindings already in the container.
    for (const BindingDescription& d : FrameBindingDescriptions()) {
        ExchangeInfo* binding = container.Add(d.Group, MakeBinding(d, fields, resolver));
        // A range sets the name and range together. Without a range, a name is set only when it is
        // non-empty, otherwise the binding is left unnamed.
        if (d.Range)
            SetBindingNameRange(binding, d.Name, ExchangeRange{(*d.Range)[0], (*d.Range)[1]});
        else if (!d.Name.empty())
            SetBindingName(binding, d.Name);
    }
}
