// Drives `orvane mcp` with the official MCP TypeScript SDK client over stdio:
// initialize, list the tools, call two of them and one with a missing
// argument. Exits 0 when everything matches, 1 with the reason otherwise.
//
// usage: node sdk-client.cjs SDK_DIRECTORY ORVANE_BINARY [ARGUMENT...]
'use strict';

const path = require('node:path');
const { createRequire } = require('node:module');

const [sdkDirectory, orvane, ...extraArguments] = process.argv.slice(2);
const sdkRequire = createRequire(path.join(path.resolve(sdkDirectory), 'package.json'));
const { Client } = sdkRequire('@modelcontextprotocol/sdk/client/index.js');
const { StdioClientTransport } = sdkRequire('@modelcontextprotocol/sdk/client/stdio.js');

function check(condition, message) {
  if (!condition) throw new Error(message);
}

async function main() {
  const transport = new StdioClientTransport({
    command: orvane,
    args: ['mcp', ...extraArguments],
    env: { ...process.env },
    stderr: 'inherit',
  });
  const client = new Client({ name: 'orvane-interop-test', version: '1.0.0' });
  await client.connect(transport);

  const server = client.getServerVersion();
  check(server && server.name === 'orvane-ruzezuv', `server name: ${JSON.stringify(server)}`);
  check(server.title === 'ORVANE Ruzezuv', `server title: ${JSON.stringify(server)}`);
  const capabilities = client.getServerCapabilities();
  check(capabilities && capabilities.tools, `capabilities: ${JSON.stringify(capabilities)}`);
  check((client.getInstructions() || '').startsWith('读取和设置本机连接的 ORVANE 键盘'),
        'instructions');

  const { tools } = await client.listTools();
  const names = tools.map((tool) => tool.name);
  const expected = ['list_keyboards', 'get_status', 'get_battery', 'list_lighting_effects',
                    'list_presets', 'switch_profile', 'set_lighting', 'set_sleep_timers',
                    'apply_preset'];
  check(JSON.stringify(names) === JSON.stringify(expected), `tools: ${names}`);

  const keyboards = await client.callTool({ name: 'list_keyboards', arguments: {} });
  check(!keyboards.isError, `list_keyboards failed: ${JSON.stringify(keyboards)}`);
  const listed = keyboards.structuredContent && keyboards.structuredContent.keyboards;
  check(Array.isArray(listed) && listed.length >= 1, `keyboards: ${JSON.stringify(keyboards)}`);
  check(JSON.parse(keyboards.content[1].text).keyboards.length === listed.length,
        'the JSON text and the structured content differ');

  const switched = await client.callTool({ name: 'switch_profile', arguments: { profile: 2 } });
  check(!switched.isError, `switch_profile failed: ${JSON.stringify(switched)}`);

  const status = await client.callTool({ name: 'get_status', arguments: {} });
  check(!status.isError, `get_status failed: ${JSON.stringify(status)}`);
  check(status.structuredContent.status.activeProfile === 2,
        `profile not switched: ${JSON.stringify(status.structuredContent)}`);

  const missing = await client.callTool({ name: 'switch_profile', arguments: {} });
  check(missing.isError === true && missing.content[0].text === '缺少参数 profile',
        `missing argument: ${JSON.stringify(missing)}`);

  let unknownTool = null;
  try {
    await client.callTool({ name: 'list_keyboard', arguments: {} });
  } catch (error) {
    unknownTool = error;
  }
  check(unknownTool && unknownTool.code === -32602 &&
        String(unknownTool.message).includes('未知工具 list_keyboard'),
        `unknown tool: ${unknownTool}`);

  await client.close();
  console.log(JSON.stringify({ ok: true, server, tools: names.length }));
}

main().then(
  () => process.exit(0),
  (error) => {
    console.error(`interop: ${error && error.stack ? error.stack : error}`);
    process.exit(1);
  });
