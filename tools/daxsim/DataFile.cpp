/*
 * Converts between data-file bytes and the simulator's InstrumentState, and turns a running
 * Instrument back into data-file bytes. Loading parses the bytes with DaxHelper, copies both
 * register images, and rebuilds one RecordRing per record type from the ring pointers in the input
 * image; the pointers are then stored back into the state. Saving runs the read-all algorithm
 * through InstrumentChanel, which passes each request straight to the instrument, with a pacer
 * that never waits.
 */
#include "DataFile.h"

#include "device/DaxAlgorithms.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstring>

namespace daxsim {

namespace {

const char* const kNoIdentificationText = "the data file holds no identification of the instrument";

// Reading from an instrument in the same process needs none of the pauses a line needs.
class NoPauses : public platform::Pacer {
public:
    void Pause(std::chrono::milliseconds) override {}
};

template <typename Record>
std::vector<std::vector<uint8_t>> RecordBytes(const std::vector<Record>& records)
{
    std::vector<std::vector<uint8_t>> bytes;
    bytes.reserve(records.size());
    for (const Record& record : records)
        bytes.emplace_back(record.bytes.begin(), record.bytes.end());
    return bytes;
}

// The ring of one record type holding the records of a file; see StateFromDataFileBytes.
RecordRing RingOfRecords(uint8_t type, std::vector<std::vector<uint8_t>> records, std::span<const uint8_t> inputImage)
{
    // Each record type owns three consecutive input registers (Highest, First, Next); type 2, for
    // example, starts six registers past kFirstRingPointerRegister.
    const int32_t base = kFirstRingPointerRegister + 3 * type;
    RecordRing ring;
    ring.Highest = dax_namespace::InputRegister(inputImage, base);
    ring.First = dax_namespace::InputRegister(inputImage, base + 1);
    ring.Next = dax_namespace::InputRegister(inputImage, base + 2);
    // The file's pointers are kept only when they lie within Highest and describe exactly as many
    // records as the file holds. Otherwise the ring is rebuilt: 3 records give Highest 3, First 0,
    // Next 3, and four slots.
    const bool pointersFit =
        ring.First <= ring.Highest && ring.Next <= ring.Highest && ring.RecordCount() == records.size();
    if (!pointersFit) {
        // A data file holds at most 65535 records of one type, so the count fits a position.
        ring.Highest = static_cast<uint16_t>(records.size());
        ring.First = 0;
        ring.Next = static_cast<uint16_t>(records.size());
    }
    // The positions without a record stay erased: the pointers may claim far more than the file holds.
    ring.Slots.assign(size_t{ring.Highest} + 1, {});
    uint16_t position = ring.First;
    // Records fill the slots from First onward in file order, each moved out of the vector it came
    // in.
    for (auto& record : records) {
        ring.Slots[position] = std::move(record);
        position = ring.After(position);
    }
    return ring;
}

} // namespace

InstrumentState StateFromDataFileBytes(std::span<const uint8_t> bytes, std::vector<std::string>* warnings)
{
    DaxHelper helper;
    // A null warnings pointer drops every log text; otherwise each becomes a warning, in order.
    helper.SetLogCallback([warnings](const std::string& text, TInteractContainer*) {
        if (warnings)
            warnings->push_back(text);
    });
    helper.LoadDataFileBytes(bytes);
    if (!helper.Identified())
        throw platform::Exception(kNoIdentificationText);

    InstrumentState state;
    // A model code of 0 reads as DAX-01, and any other code as DAX-02.
    const char* model = helper.Model() == 0 ? "DAX-01" : "DAX-02";
    std::memcpy(state.ModelText.data(), model, state.ModelText.size());
    state.Version = helper.Version();
    // The locker is held while the images and records are copied out of the helper.
    DaxHelperLocker locker(&helper);
    state.InputImage.assign(helper.InputRegisterImage.begin(), helper.InputRegisterImage.end());
    state.HoldingImage.assign(helper.HoldingRegisterImage.begin(), helper.HoldingRegisterImage.end());
    DaxHelper::ForEachRecordType(helper, [&](auto type, const auto& records, const auto&) {
        state.Rings[type] = RingOfRecords(type, RecordBytes(records), state.InputImage);
    });
    // Runs after every ring is built, because RingOfRecords reads the pointers from the image as
    // loaded.
    state.StoreRingPointers();
    return state;
}

InstrumentState LoadStateFromDataFile(const std::string& fileName, std::vector<std::string>* warnings)
{
    std::vector<uint8_t> bytes;
    // Reading stops at kMaxDataFileSize; a failed read throws the bad-length text and never
    // parses.
    if (!platform::ReadFileBytes(fileName, dax_namespace::kMaxDataFileSize, bytes))
        throw platform::Exception(dax_namespace::kBadDataLengthText);
    return StateFromDataFileBytes(bytes, warnings);
}

std::vector<std::vector<uint8_t>> RingRecords(const RecordRing& ring)
{
    std::vector<std::vector<uint8_t>> records;
    // Slots or pointers that disagree yield no records, so the loop below never indexes past
    // Slots.
    if (ring.Slots.size() != size_t{ring.Highest} + 1 || ring.First > ring.Highest || ring.Next > ring.Highest)
        return records;
    // Walks from First to Next; equal pointers mean an empty ring.
    for (uint16_t p = ring.First; p != ring.Next; p = ring.After(p))
        records.push_back(ring.Slots[p]);
    return records;
}

std::vector<uint8_t> DataFileBytesOfInstrument(Instrument& instrument)
{
    InstrumentChanel chanel(instrument);
    NoPauses pacer;
    DaxHelper helper;
    helper.SetPacer(&pacer);
    // Log texts from reading the instrument are discarded.
    helper.SetLogCallback([](const std::string&, TInteractContainer*) {});
    helper.SetChannel(&chanel);
    DaxReadAllParamsAlgorithm(&helper, DaxReadAllDataSetup{}, nullptr).Run();
    return helper.DataFileBytes();
}

void SaveInstrumentDataFile(Instrument& instrument, const std::string& fileName)
{
    platform::WriteFileAtomically(fileName, DataFileBytesOfInstrument(instrument));
}

InstrumentChanel::InstrumentChanel(Instrument& instrument) : instrument_(instrument)
{
    SetDeviceAddress(instrument.Address());
}

int32_t InstrumentChanel::Transact(std::span<const uint8_t> request, std::span<uint8_t> answer,
                                   TInteractContainer* target)
{
    LogExchange(request, "sim", ExchangeDirection::Request, target);
    const std::vector<uint8_t> reply = instrument_.Answer(request);
    // A reply longer than the answer buffer is cut to fit; only the copied bytes are logged and
    // counted.
    const size_t count = std::min(reply.size(), answer.size());
    std::copy_n(reply.begin(), count, answer.begin());
    LogExchange(std::span(reply).first(count), "sim", ExchangeDirection::Answer, target);
    return static_cast<int32_t>(count);
}

} // namespace daxsim
