#!/usr/bin/env bash
# Makes updater.resources: a .NET resources stream written by the .NET
# runtime's own ResourceWriter, holding what an official updater carries
# ("param_128K", "code_2M") beside resources of other types. The tests read
# the committed file; run this only to remake it (needs Debian's mono-devel).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/MakeResources.cs" <<'CS'
using System;
using System.Resources;
using System.Text;

static class MakeResources {
  // CRC-32 without its final inversion (JAMCRC), as the Telink image stores it.
  static uint JamCrc(byte[] data, int length) {
    uint crc = 0xFFFFFFFF;
    for (int i = 0; i < length; i++) {
      crc ^= data[i];
      for (int bit = 0; bit < 8; bit++) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return crc;
  }

  static void Put(byte[] target, int at, string ascii) {
    Encoding.ASCII.GetBytes(ascii).CopyTo(target, at);
  }

  static void Main(string[] args) {
    // The updater's parameters: vendor ID, product ID, report ID and usage
    // page as text at their offsets.
    var parameters = new byte[96];
    Put(parameters, 64, "046A");
    Put(parameters, 68, "01E2");
    Put(parameters, 72, "5");
    Put(parameters, 80, "FFEF");

    // A 100-byte Telink image: its length at 24 (little-endian), its CRC in
    // the last four bytes.
    const int length = 100;
    var image = new byte[length];
    for (int i = 0; i < length; i++) image[i] = (byte)(i * 7 + 3);
    BitConverter.GetBytes((uint)length).CopyTo(image, 24);
    BitConverter.GetBytes(JamCrc(image, length - 4)).CopyTo(image, length - 4);

    // The code resource: a 256-byte header with the image length at 48
    // (big-endian), then the image.
    var code = new byte[256 + length];
    for (int i = 0; i < 256; i++) code[i] = 0xAA;
    code[48] = 0; code[49] = 0; code[50] = 0; code[51] = (byte)length;
    image.CopyTo(code, 256);

    using (var writer = new ResourceWriter(args[0])) {
      writer.AddResource("param_128K", parameters);
      writer.AddResource("code_2M", code);
      writer.AddResource("Title", "固件升级");
      writer.AddResource("Build", 117);
      writer.AddResource("图标", new byte[] { 1, 2, 3 });
      writer.AddResource("Empty", new byte[0]);
    }
  }
}
CS

mcs -out:"$work/MakeResources.exe" "$work/MakeResources.cs"
mono "$work/MakeResources.exe" "$here/updater.resources"
echo "wrote $here/updater.resources ($(stat -c %s "$here/updater.resources") bytes)"
