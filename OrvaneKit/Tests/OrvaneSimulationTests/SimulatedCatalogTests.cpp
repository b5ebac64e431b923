/*
 * Tests the simulated firmware catalogs and the synthetic custom-firmware data.
 * SimulatedFirmwareCatalog makes a keyboard release and a dongle release for one model and
 * version, and both download the same synthetic updater. SimulatedStockCatalog adds an older stock
 * release with its own stock updater; the other releases asked here download the base catalog's
 * updater. Downloads check a stop token, and the stock image, its updater and the bundled
 * definition JSON are checked field by field.
 */
#include <gtest/gtest.h>

#include <stop_token>
#include <thread>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Firmware/MD5HexString.hpp"
#include "OrvaneCore/Firmware/UpdaterImage.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneSimulation/SimulatedCustomFirmware.hpp"
#include "OrvaneSimulation/SimulatedFirmwareCatalog.hpp"
#include "OrvaneSimulation/SimulatedStockCatalog.hpp"
#include "OrvaneSimulation/SyntheticUpdater.hpp"

namespace orvane {
namespace {

// Base that the expected download URLs below are built on.
const std::string kHost = "https://firmware.orvane-simulation.invalid";

// Each download waits 0.2 s: they run side by side.
std::vector<std::vector<std::uint8_t>> downloadAll(FirmwareDownloadPort& port,
                                                   const std::vector<FirmwareRelease>& releases) {
  // Each thread writes only its own slot of results, so the threads need no lock. The jthreads
  // join when the inner block ends, before results is returned.
  std::vector<std::vector<std::uint8_t>> results(releases.size());
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < releases.size(); ++i) {
      threads.emplace_back([&, i] { results[i] = port.download(releases[i], {}); });
    }
  }
  return results;
}

TEST(SimulatedFirmwareCatalog, ReleasesOfTarok75) {
  SimulatedFirmwareCatalog catalog(KeyboardModel::tarok75(), 0x0118);
  const auto releases = catalog.releases({});
  ASSERT_EQ(releases.size(), 2u);
  EXPECT_EQ(releases[0], FirmwareRelease("QV_TAROK75_WIRELESS_0118", 51, "0118", "0.1.1.8",
                                         kHost + "/QV_TAROK75_WIRELESS_0118.exe",
                                         md5HexString(catalog.updater()), false));
  EXPECT_EQ(releases[1], FirmwareRelease("QV_TAROK75_WIRELESS_DONGLE_0118", 52, "0118", "dongle",
                                         kHost + "/dongle.exe", "00", false));
  EXPECT_EQ(catalog.updater(), SyntheticUpdater::package(KeyboardModel::tarok75(), 0x0118));
}

TEST(SimulatedFirmwareCatalog, CatalogNameOfAModelWithoutOne) {
  // A model with no catalog name gets a SIMULATED_ prefix plus its product ID. Its version code's
  // four hex digits become a dotted version name: 0x0A1F gives 0.A.1.F.
  const auto receiver = *KeyboardModel::find(0x046A, 0x01E4);
  ASSERT_FALSE(receiver.catalogName);
  SimulatedFirmwareCatalog catalog(receiver, 0x0A1F);
  EXPECT_EQ(catalog.catalogName(), "SIMULATED_01E4");
  const auto releases = catalog.releases({});
  EXPECT_EQ(releases[0].name(), "SIMULATED_01E4_0A1F");
  EXPECT_EQ(releases[0].versionName(), "0.A.1.F");
  EXPECT_EQ(releases[1].name(), "SIMULATED_01E4_DONGLE_0A1F");
}

TEST(SimulatedFirmwareCatalog, EveryDownloadIsTheOnePackage) {
  SimulatedFirmwareCatalog catalog(KeyboardModel::tarok75(), 0x0118);
  const auto releases = catalog.releases({});
  const auto downloads = downloadAll(catalog, releases);
  // Both releases download identical bytes, so the first matches its catalog MD5 and the dongle's
  // digest is expected to differ.
  for (const auto& bytes : downloads) EXPECT_EQ(bytes, catalog.updater());
  EXPECT_EQ(md5HexString(downloads[0]), releases[0].md5());
  EXPECT_NE(md5HexString(downloads[1]), releases[1].md5());
}

TEST(SimulatedFirmwareCatalog, CancelledDownload) {
  SimulatedFirmwareCatalog catalog(KeyboardModel::tarok75(), 0x0118);
  std::stop_source source;
  // The stop is requested before the call, so download must notice the token and throw
  // CancellationError instead of returning bytes.
  source.request_stop();
  EXPECT_THROW(catalog.download(catalog.releases({})[0], source.get_token()), CancellationError);
}

TEST(SimulatedStockCatalog, ListAndDownloads) {
  SimulatedStockCatalog catalog(SimulatedFirmwareCatalog(KeyboardModel::tarok75(), 0x0118));
  const auto releases = catalog.releases({});
  ASSERT_EQ(releases.size(), 3u);
  EXPECT_EQ(releases[0].name(), "QV_TAROK75_WIRELESS_0118");
  EXPECT_EQ(releases[1].name(), "QV_TAROK75_WIRELESS_DONGLE_0118");
  EXPECT_EQ(releases[2],
            FirmwareRelease("QV_TAROK75_WIRELESS_0117", 51, "0117", "0.1.1.7",
                            kHost + "/QV_TAROK75_WIRELESS_0117.exe",
                            md5HexString(SimulatedCustomFirmware::stockUpdater()), false));

  // Differs from the stock release in name case, URL and digest, and is expected to get the base
  // updater, not the stock one.
  const FirmwareRelease lowerCase("qv_tarok75_wireless_0117", 51, "0117", "0.1.1.7",
                                  kHost + "/x.exe", "00", false);
  const std::vector<FirmwareRelease> asked{releases[2], releases[0], releases[1], lowerCase};
  // Pointers to the expected buffers, in the same order as asked: only the stock release maps to
  // the stock updater.
  const std::vector<const std::vector<std::uint8_t>*> expected{
      &SimulatedCustomFirmware::stockUpdater(), &catalog.base().updater(),
      &catalog.base().updater(), &catalog.base().updater()};
  const auto downloads = downloadAll(catalog, asked);
  for (std::size_t i = 0; i < asked.size(); ++i) {
    EXPECT_EQ(downloads[i], *expected[i]) << asked[i].name();
  }
  EXPECT_EQ(md5HexString(downloads[0]), releases[2].md5());
}

TEST(SimulatedStockCatalog, CancelledDownload) {
  SimulatedStockCatalog catalog(SimulatedFirmwareCatalog(KeyboardModel::tarok75(), 0x0118));
  std::stop_source source;
  // The stop is requested on another thread, and that thread is joined before the download, so the
  // request is already visible when download checks the token.
  std::jthread canceller([&] { source.request_stop(); });
  canceller.join();
  EXPECT_THROW(catalog.download(SimulatedStockCatalog::stockRelease(), source.get_token()),
               CancellationError);
}

TEST(SimulatedCustomFirmware, StockImageAndUpdater) {
  EXPECT_EQ(SimulatedCustomFirmware::stockImage(), SyntheticUpdater::telinkImage(0x0117, 6000));
  const auto& image = SimulatedCustomFirmware::stockImage();
  // Reads the image's last four bytes as a little-endian 32-bit value. The cast on the top byte
  // keeps the 24-bit shift unsigned, since an unsigned byte is otherwise promoted to int.
  const std::uint32_t trailing = image[5996] | (image[5997] << 8) | (image[5998] << 16) |
                                 (static_cast<std::uint32_t>(image[5999]) << 24);
  EXPECT_EQ(trailing, SimulatedCustomFirmware::stockCRC);
  // Parsing the stock updater must give back the same 6000-byte image, along with the IDs, report
  // ID and usage page stored with it.
  const auto read = UpdaterImage::fromUpdater(SimulatedCustomFirmware::stockUpdater());
  EXPECT_EQ(read.firmware, image);
  EXPECT_EQ(read.embeddedCRC, 0x675ED3B0u);
  EXPECT_EQ(read.vendorID, 0x046A);
  EXPECT_EQ(read.productID, 0x01E2);
  EXPECT_EQ(read.reportID, 5);
  EXPECT_EQ(read.usagePage, 0xFFEF);
}

TEST(SimulatedCustomFirmware, DefinitionDocument) {
  const auto data = SimulatedCustomFirmware::definitionData();
  const Json json = parseJson(std::string(data.begin(), data.end()));
  // Text fields, including the non-ASCII names and notes, are compared verbatim against the
  // decoded document.
  EXPECT_EQ(json["schema"], 1);
  EXPECT_EQ(json["id"], "simulated-tarok75-0117");
  EXPECT_EQ(json["name"], "模拟 TAROK 75 · 固件 0117");
  EXPECT_EQ(json["notes"], "模拟模式专用：合成固件镜像，补丁位置没有实际含义。");
  EXPECT_EQ(json["firmware"], Json({{"vendorID", "046A"},
                                    {"productID", "01E2"},
                                    {"versionCode", "0117"},
                                    {"catalogName", "QV_TAROK75_WIRELESS_0117"},
                                    {"size", 6000},
                                    {"crc32", "675ED3B0"}}));
  ASSERT_EQ(json["palettes"].size(), 1u);
  EXPECT_EQ(json["palettes"][0]["id"], "key-action");
  EXPECT_EQ(json["palettes"][0]["items"].size(), 4u);
  EXPECT_EQ(json["palettes"][0]["items"][1],
            Json({{"id", "play-pause"}, {"name", "播放/暂停"}, {"bytes", "30 CD 00"}}));
  ASSERT_EQ(json["groups"].size(), 2u);
  EXPECT_EQ(json["groups"][0]["detail"], "模拟的 F 区选项。");
  EXPECT_FALSE(json["groups"][1].contains("detail"));
  EXPECT_EQ(json["groups"][1]["name"], "Mac 模式 F1–F12 功能");

  const auto& options = json["options"];
  ASSERT_EQ(options.size(), 5u);
  struct Case {
    std::string id;
    std::string offset;
    std::string original;
  };
  // Expected id, offset and original bytes for each of the five options, in document order.
  const Case cases[] = {{"frow.fixed", "0x100", "17 9A 1D A0"},
                        {"frow.no-ctrl-fn-lock", "0x110", "47 CA 4D D0"},
                        {"mac.f7", "0x200", "17 9A 1D"},
                        {"mac.f8", "0x204", "23 A6 29"},
                        {"mac.f9", "0x208", "2F B2 35"}};
  for (std::size_t i = 0; i < 5; ++i) {
    const auto& option = options[i];
    EXPECT_EQ(option["id"], cases[i].id);
    EXPECT_FALSE(option.contains("detail"));
    // An option with a slot is located by that slot. Otherwise its location is the first edit of
    // its first value.
    const Json& place = option.contains("slot") ? option["slot"] : option["values"][0]["edits"][0];
    EXPECT_EQ(place["offset"], cases[i].offset) << cases[i].id;
    EXPECT_EQ(place["original"], cases[i].original) << cases[i].id;
  }
  EXPECT_EQ(options[0]["stability"], "verified");
  // The second option leaves stability out, while the first is marked verified.
  EXPECT_FALSE(options[1].contains("stability"));
  EXPECT_EQ(options[0]["values"][0]["edits"][0]["replacement"], "0B 65 60 15");
  EXPECT_EQ(options[1]["values"][0]["edits"][0]["replacement"], "6F 00 C0 03");
  EXPECT_EQ(options[2]["group"], "mac");
  EXPECT_EQ(options[2]["name"], "F7");
  EXPECT_EQ(options[2]["slot"]["palette"], "key-action");
}

}  // namespace
}  // namespace orvane
